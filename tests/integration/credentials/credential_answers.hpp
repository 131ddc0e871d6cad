#pragma once

#include <string>
#include <vector>

namespace quoma::testing {

// Runs one credential command against the Secret Service: {"get", key}, {"set", key, value} or
// {"remove", key}. Answers "ok <json>" or "err <code>" (or "usage" for anything else).
std::string credential_answer(const std::vector<std::string>& command);

}  // namespace quoma::testing
