// Must not compile: the framework sits below the native commands.
#include "src/framework/router.hpp"
#include "src/lib/commands.hpp"
