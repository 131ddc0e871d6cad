// Must not compile: the platform layer sits below the framework.
#include "src/framework/call.hpp"
#include "src/platform/main_queue.hpp"
