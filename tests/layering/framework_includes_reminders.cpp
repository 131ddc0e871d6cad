// Must not compile: the framework sits below the reminder service it drives.
#include "src/framework/plugins/notification.hpp"
#include "src/reminders/toast_scheduler.hpp"
