// Runs one credential command against the Secret Service and prints its answer on a marked line:
// the second process of the integration tests.

#include <cstdio>

#include "credential_answers.hpp"

int main(int argc, char** argv) {
  const std::string answer =
      quoma::testing::credential_answer(std::vector<std::string>(argv + 1, argv + argc));
  std::printf("%.*s%s\n", static_cast<int>(quoma::testing::kProbeAnswerMark.size()),
              quoma::testing::kProbeAnswerMark.data(), answer.c_str());
  return answer == "usage" ? 2 : 0;
}
