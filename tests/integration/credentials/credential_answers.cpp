/*
 * Turns credential commands into one-line text answers and finds such an answer again in a
 * program's output. Tests can therefore compare the same strings whether a command ran in their
 * own process or in the probe.
 */
#include "credential_answers.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "src/credentials/commands.hpp"
#include "src/credentials/secret_service_store.hpp"

namespace quoma::testing {
namespace {

std::string failure(ErrorCode code) { return "err " + std::string(error_code_text(code)); }

}  // namespace

std::string credential_answer(const std::vector<std::string>& command) {
  credentials::SecretServiceStore store;
  if (command.size() == 2 && command[0] == "get") {
    Result<std::optional<std::string>> r = credentials::credential_get_blocking(store, command[1]);
    if (!r) return failure(r.error());
    // A missing entry becomes JSON null, so "ok null" stays distinct from a stored empty string,
    // which gives ok "".
    return "ok " + (r.value() ? nlohmann::json(*r.value()) : nlohmann::json()).dump();
  }
  if (command.size() == 3 && command[0] == "set") {
    Result<void> r = credentials::credential_set_blocking(store, command[1], command[2]);
    return r ? "ok null" : failure(r.error());
  }
  if (command.size() == 2 && command[0] == "remove") {
    Result<void> r = credentials::credential_remove_blocking(store, command[1]);
    return r ? "ok null" : failure(r.error());
  }
  return "usage";
}

std::string probe_answer_in(const std::string& output) {
  std::optional<std::string> answer;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    // The last line counts even without a newline at its end.
    if (end == std::string::npos) end = output.size();
    const std::string_view line(output.data() + start, end - start);
    if (line.starts_with(kProbeAnswerMark)) {
      // A second marked line settles the result at once, even if it repeats the first answer.
      if (answer) return "several answers";
      answer.emplace(line.substr(kProbeAnswerMark.size()));
    }
    start = end + 1;
  }
  return answer.value_or("no answer");
}

}  // namespace quoma::testing
