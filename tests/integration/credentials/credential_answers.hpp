#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quoma::testing {

// Runs one credential command against the Secret Service: {"get", key}, {"set", key, value} or
// {"remove", key}. Answers "ok <json>" or "err <code>" (or "usage" for anything else).
std::string credential_answer(const std::vector<std::string>& command);

// The probe program prints its answer on a line of its own that starts with this mark, so that
// the answer can be told from whatever the libraries it uses write to the same output (GLib's
// debug messages, say).
inline constexpr std::string_view kProbeAnswerMark = "quoma-probe-answer: ";

// The answer on the probe's marked line of `output`; "no answer" when there is no such line and
// "several answers" when there is more than one.
std::string probe_answer_in(const std::string& output);

}  // namespace quoma::testing
