/*
 * Tests how a later start hands its arguments to the instance that already owns a folder. The
 * process tests spawn peer programs that share a folder and a log file, then judge the outcome
 * from exit codes and from the log's "primary ", "begin " and "end" lines. The in-process tests
 * run the first instance on the test thread's GLib main context and the later start on a second
 * thread, which lets them choose the user id that the first instance sees for its peer.
 */
#include "src/framework/plugins/single_instance.hpp"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/probe_process.hpp"

namespace quoma::framework {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using quoma::testing::TemporaryFolder;
using quoma::testing::wait_exit;

// Puts the folder, log and handler delay before the test's own arguments. The caller owns the
// returned pid and has to reap it, with wait_exit or waitpid.
pid_t spawn_peer(const fs::path& folder, const fs::path& log, int handler_ms,
                 std::vector<std::string> args) {
  std::vector<std::string> words = {QUOMA_SINGLE_INSTANCE_PEER, folder.string(), log.string(),
                                    std::to_string(handler_ms)};
  words.insert(words.end(), args.begin(), args.end());
  return quoma::testing::spawn_process(std::move(words), quoma::testing::inherited_environment());
}

// A log that cannot be opened gives an empty list, so polling may begin before the peer has
// created it.
std::vector<std::string> read_lines(const fs::path& log) {
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// rfind with position 0 can match only at the start of a line, so the prefix is not counted when
// it occurs later in the text.
int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Polls for about 5 s (500 rounds of 10 ms) and reads the whole log again each time. Without this
// wait a peer meant to be second could win the claim.
bool wait_for_primary(const fs::path& log) {
  for (int i = 0; i < 500; ++i) {
    if (count_prefix(read_lines(log), "primary ") > 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The peer has to turn SIGTERM into a normal exit with status 0 within 5 s.
void stop(pid_t pid) {
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 5s), 0);
}

TEST(SingleInstanceProcesses, SecondProcessEndsOnlyAfterTheHandlerReturned) {
  TemporaryFolder tmp{"quoma-si"};
  // The "run" level does not exist yet either, so the peer has to get both levels created.
  const auto folder = tmp.path() / "run" / "com.corvane.app";
  const auto log = tmp.path() / "log";
  // The 700 ms delay makes an early exit visible: if the second process ended on mere delivery,
  // "end" would still be missing when the log is read.
  pid_t primary = spawn_peer(folder, log, 700, {});
  ASSERT_TRUE(wait_for_primary(log));

  pid_t second = spawn_peer(folder, log, 0, {"corvane-quoma://item/a1"});
  ASSERT_EQ(wait_exit(second, 10s), 0);
  // The handler sleeps 700 ms between its two lines; the second process waited for both.
  const auto lines = read_lines(log);
  ASSERT_EQ(lines.size(), 3u);
  // The handed-over arguments start with the program path and leave out the folder, log and delay
  // that spawn_peer placed after it.
  EXPECT_THAT(lines[1], HasSubstr(R"("args":[")" QUOMA_SINGLE_INSTANCE_PEER
                                  R"(","corvane-quoma://item/a1"])"));
  EXPECT_THAT(lines[1], HasSubstr(R"("cwd":")" + fs::current_path().string() + "\""));
  EXPECT_EQ(lines[2], "end");

  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: the owner has full access, group
  // and others none.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  stop(primary);
}

TEST(SingleInstanceProcesses, KilledInstanceLeavesASocketThatDoesNotBlockTheNextStart) {
  TemporaryFolder tmp{"quoma-si"};
  const auto folder = tmp.path() / "com.corvane.app";
  const auto log = tmp.path() / "log";
  pid_t first = spawn_peer(folder, log, 0, {});
  ASSERT_TRUE(wait_for_primary(log));
  // SIGKILL gives the process no chance to clean up. The socket file is then asserted to exist,
  // because without it the restart below would prove nothing.
  kill(first, SIGKILL);
  wait_exit(first, 5s);
  ASSERT_TRUE(fs::exists(folder / "instance.sock"));

  // A fresh log is needed because the first instance's "primary " line in the old one would
  // satisfy wait_for_primary at once.
  const auto log2 = tmp.path() / "log2";
  pid_t next = spawn_peer(folder, log2, 0, {});
  ASSERT_TRUE(wait_for_primary(log2));
  pid_t second = spawn_peer(folder, log2, 0, {"x"});
  ASSERT_EQ(wait_exit(second, 10s), 0);
  EXPECT_EQ(count_prefix(read_lines(log2), "begin "), 1);
  stop(next);
}

TEST(SingleInstanceProcesses, SimultaneousFirstStartsGiveExactlyOneInstance) {
  TemporaryFolder tmp{"quoma-si"};
  const auto folder = tmp.path() / "com.corvane.app";
  const auto log = tmp.path() / "log";
  std::vector<pid_t> pids;
  for (int i = 0; i < 5; ++i)
    pids.push_back(spawn_peer(folder, log, 0, {"start-" + std::to_string(i)}));

  // Four of them hand over and end; the one left running is the instance.
  std::vector<pid_t> left = pids;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Which of the five wins is not known beforehand, so the loop polls with WNOHANG; a blocking
  // wait on the winner would hang.
  while (left.size() > 1 && std::chrono::steady_clock::now() < deadline) {
    for (auto it = left.begin(); it != left.end();) {
      int status = 0;
      if (waitpid(*it, &status, WNOHANG) == *it) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // erase returns the next element, so the iterator is advanced by hand only when nothing
        // was removed.
        it = left.erase(it);
      } else {
        ++it;
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(left.size(), 1u);
  std::optional<pid_t> running = left.front();
  // No value after 300 ms means the last process is still running, not merely the slowest to hand
  // over.
  EXPECT_FALSE(wait_exit(*running, 300ms).has_value());
  const auto lines = read_lines(log);
  EXPECT_EQ(count_prefix(lines, "primary "), 1);
  // Five starts make one primary and four handled hand-overs, so no start is lost or handled
  // twice.
  EXPECT_EQ(count_prefix(lines, "begin "), 4);
  stop(*running);
}

// In one process: the running instance on this thread's main context, the later start on another
// thread (flock locks belong to the open file, so the second open conflicts with the first).
class InProcessHandOver : public ::testing::Test {
 protected:
  // Returns what the first instance's handler received. The later start is expected to report
  // HandedOver even when the peer is refused, so a refusal shows only as an empty list.
  std::vector<SecondStart> run_hand_over(SingleInstance::PeerUid peer_uid, SecondStart start) {
    SingleInstance::Options options;
    options.folder = (tmp_.path() / "com.corvane.app").string();
    options.peer_uid = std::move(peer_uid);
    auto claim = SingleInstance::claim(options, {{"first"}, "/"});
    auto* primary = std::get_if<std::unique_ptr<SingleInstance>>(&claim);
    // A non-fatal check plus an early return, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_NE(primary, nullptr);
    std::vector<SecondStart> received;
    if (primary == nullptr) return received;
    (*primary)->serve([&](SecondStart s) { received.push_back(std::move(s)); });

    std::atomic<bool> done = false;
    std::atomic<bool> handed_over = false;
    std::thread later([&] {
      SingleInstance::Options later_options;
      later_options.folder = options.folder;
      // Shorter than the 5 s loop below, so this wait can run out while the first instance is
      // still being served.
      later_options.ack_wait = 3s;
      handed_over = std::holds_alternative<SingleInstance::HandedOver>(
          SingleInstance::claim(later_options, start));
      done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The iteration must not block, or the loop might sleep in GLib and miss that done was set.
    // The handler runs inside this call on the test thread, so received needs no lock.
    while (!done && std::chrono::steady_clock::now() < deadline)
      g_main_context_iteration(nullptr, FALSE);
    later.join();
    EXPECT_TRUE(handed_over);
    return received;
  }

  TemporaryFolder tmp_{"quoma-si"};
};

// The byte 0xff never occurs in UTF-8, so it arrives as EF BF BD, the encoding of the replacement
// character U+FFFD; the valid arguments stay as they are.
TEST_F(InProcessHandOver, SameUserIsHandledWithArgumentsUnchangedExceptInvalidUtf8) {
  auto received = run_hand_over([](int) { return std::optional<uid_t>(getuid()); },
                                {{"/usr/bin/corvane-quoma", "notes.txt", "bad\xff"}, "/home/u"});
  ASSERT_EQ(received.size(), 1u);
  EXPECT_THAT(received[0].args,
              ElementsAre("/usr/bin/corvane-quoma", "notes.txt", "bad\xEF\xBF\xBD"));
  EXPECT_EQ(received[0].cwd, "/home/u");
}

TEST_F(InProcessHandOver, PeerOfAnotherUserIsRefused) {
  auto received = run_hand_over([](int) { return std::optional<uid_t>(getuid() + 1); },
                                {{"/usr/bin/corvane-quoma", "corvane-quoma://capture"}, "/"});
  EXPECT_TRUE(received.empty());
}

// An empty optional stands for a peer whose user cannot be determined, which has to be refused
// like a foreign one.
TEST_F(InProcessHandOver, PeerWithoutCredentialsIsRefused) {
  auto received =
      run_hand_over([](int) { return std::optional<uid_t>(); }, {{"/usr/bin/corvane-quoma"}, "/"});
  EXPECT_TRUE(received.empty());
}

TEST(SingleInstanceClaim, FolderThatIsAFileFails) {
  TemporaryFolder tmp{"quoma-si"};
  // A regular file in the middle of the path makes it impossible to create the folder, whatever
  // the user's rights. The claim has to report Failure rather than act as if another instance were
  // running.
  std::ofstream(tmp.path() / "file") << "x";
  SingleInstance::Options options;
  options.folder = (tmp.path() / "file" / "com.corvane.app").string();
  auto claim = SingleInstance::claim(options, {{"p"}, "/"});
  ASSERT_TRUE(std::holds_alternative<SingleInstance::Failure>(claim));
}

}  // namespace
}  // namespace quoma::framework
