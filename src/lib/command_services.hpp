#pragma once

#include <memory>

#include "src/lib/commands.hpp"
#include "src/platform/main_queue.hpp"

namespace quoma {

// The services behind the 14 native commands as the running program uses them: the Secret
// Service credential store, backup files through the desktop's save dialog (shown on the main
// thread through `main`), HTTPS transfers, and the reminders.
CommandHost make_command_host(std::shared_ptr<platform::MainQueue> main);

}  // namespace quoma
