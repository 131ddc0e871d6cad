// Must not compile: the build configuration sits below the framework.
#include "config/permissions/acl.hpp"
#include "src/framework/router.hpp"
