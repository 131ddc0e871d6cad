// The program's probe build under Xvfb: a second start hands its argument to the running
// instance, whose page shows each event it receives in the window title.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/probe_process.hpp"

namespace quoma {
namespace {

using namespace std::chrono_literals;
using testing::wait_exit;
using testing::wait_for_title;

class SecondStartEndToEnd : public testing::ProgramTest {
 protected:
  pid_t start(std::vector<std::string> args) {
    return testing::start_program(QUOMA_PROBE_BINARY, home(), std::move(args));
  }
};

TEST_F(SecondStartEndToEnd, StartUpLinkIsRecordedAndASecondStartReachesTheRunningPage) {
  program_ = start({"corvane-quoma://capture"});
  // The page asks for the link the program started with once it has registered its listeners.
  ASSERT_EQ(wait_for_title(program_, R"(current ["corvane-quoma://capture"])", 20s),
            R"(current ["corvane-quoma://capture"])");

  const pid_t second = start({"corvane-quoma://item/a1"});
  EXPECT_EQ(wait_exit(second, 15s), 0);
  EXPECT_EQ(wait_for_title(program_, R"(corvane://deep-link "corvane-quoma://item/a1")", 10s),
            R"(corvane://deep-link "corvane-quoma://item/a1")");
  EXPECT_FALSE(wait_exit(program_, 100ms).has_value()) << "the running instance ended";
}

}  // namespace
}  // namespace quoma
