// Runs one credential command against the Secret Service and prints its answer: the second
// process of the integration tests.

#include <cstdio>

#include "credential_answers.hpp"

int main(int argc, char** argv) {
  const std::string answer =
      quoma::testing::credential_answer(std::vector<std::string>(argv + 1, argv + argc));
  std::fputs(answer.c_str(), stdout);
  return answer == "usage" ? 2 : 0;
}
