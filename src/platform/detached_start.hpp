#pragma once

// Starting this program again as a process of its own session, and the path it runs from.

#include <optional>
#include <string>
#include <vector>

namespace quoma::platform {

// The file this process runs (/proc/self/exe resolved), or nullopt when the kernel does not say.
std::optional<std::string> own_program_path();

// Starts `command` (the program first) in a session of its own, so that it outlives this process
// and its terminal; the child is reaped on the main context when it ends. Answers the failure's
// text.
std::optional<std::string> start_detached(const std::vector<std::string>& command);

}  // namespace quoma::platform
