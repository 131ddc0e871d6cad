/*
 * Sends backup commands through the command dispatcher and checks that their answers come in order
 * and not before the file work they report. The fixture puts one open writer straight into the
 * table, so no dialog is involved, and gives the host a strand on which the commands do their
 * work. A test dispatches calls from its own thread, opens the gate that holds back file writes,
 * then runs the test main queue until the answers are in. Each recorded answer carries the number
 * of writes that had returned by then, which ties its timing to the file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "src/backups/backup_service.hpp"
#include "src/lib/commands.hpp"
#include "src/util/base64.hpp"
#include "support/test_main_queue.hpp"
#include "tests/unit/backups/backup_test_support.hpp"

namespace quoma::backups {
namespace {

using testing::read_file;
using testing::TempFolder;

constexpr char kId[] = "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f";

// File calls that wait for the test's go-ahead before each write, count the writes that have
// returned and fail the write of one chosen piece.
class GatedOps final : public FileOps {
 public:
  // The number counts calls of write_at from 1, so 3 fails the third write.
  explicit GatedOps(int failing_piece) : failing_piece_(failing_piece) {}

  // Waits at the gate, then takes its number under the lock. The lock is let go before the real
  // write, so a slow disk does not hold up release().
  ssize_t write_at(int fd, const std::byte* data, size_t size, off_t offset) override {
    std::unique_lock lock(mutex_);
    open_.wait(lock, [&] { return released_; });
    const int piece = ++started_;
    lock.unlock();
    ssize_t result = -1;
    if (piece == failing_piece_) {
      // A failed system write returns -1 and leaves its reason in errno, so both are set here.
      errno = EIO;
    } else {
      result = FileOps::write_at(fd, data, size, offset);
    }
    // Counted once the write is over, whether it failed or not. Five pieces with one failure
    // therefore still reach five.
    written_.fetch_add(1);
    return result;
  }

  // Opens the gate for good: writes that come later pass without waiting. A second call changes
  // nothing, which lets the fixture's destructor call it after a test already has.
  void release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    open_.notify_all();
  }
  int written() const { return written_.load(); }

 private:
  const int failing_piece_;
  std::mutex mutex_;
  std::condition_variable open_;
  bool released_ = false;
  int started_ = 0;
  // Atomic because written() reads it without the mutex while another thread may be adding to it.
  std::atomic<int> written_{0};
};

// Answers as if the user had cancelled. The service needs a provider to be built, but the commands
// sent here do not ask for a location.
class NoDialogs final : public platform::DialogProvider {
 public:
  std::optional<platform::ChosenLocation> save(const platform::SaveDialogOptions&) override {
    return std::nullopt;
  }
  std::optional<std::vector<platform::ChosenLocation>> open(
      const platform::OpenDialogOptions&) override {
    return std::nullopt;
  }
};

struct Answered {
  std::string text;     // "ok null" or "err <code>"
  int written_by_then;  // writes that had returned when the answer was produced
};

class BackupQueueTest : public ::testing::Test {
 protected:
  // The runtime comes first because the strand is built on it. The writer is created and inserted
  // by hand under kId, standing in for a finished begin; if create failed, std::get would throw
  // and end the test here.
  BackupQueueTest() {
    host_.runtime = std::make_shared<framework::TaskRuntime>(framework::TaskRuntime::Options{2, 8});
    host_.backup_queue = std::make_shared<framework::Strand>(*host_.runtime);
    host_.backups = std::make_shared<FileBackupService>(
        table_, dialogs_, [] { return std::string(kId); }, ops_);
    auto created = BackupWriter::create(tmp_ / "out.quomabackup", kId, ops_);
    EXPECT_EQ(table_.insert(kId, std::get<BackupWriter>(std::move(created))),
              BackupTable::Status::ok);
  }

  // A test that fails before it lets the writes through must not leave the queue waiting.
  ~BackupQueueTest() override { ops_.release(); }

  // Hands one call to the dispatcher from the main thread; the answer is recorded when it comes.
  void dispatch(std::string cmd, std::string args) {
    framework::Call call;
    call.cmd = std::move(cmd);
    call.payload = framework::JsonText{std::move(args)};
    // The slot is made before the call is handed over, and the callback keeps its index and not
    // its address, since later calls grow the vector and may move its elements.
    const std::size_t index = answers_.size();
    answers_.emplace_back();
    framework::Reply reply(
        [this, index](framework::Answer answer) {
          // A success is shown as dumped JSON, so a null result reads "ok null". An error is taken
          // as a plain string, without the quotes that a dump would add.
          const nlohmann::json value = answer.as_json();
          answers_[index] = Answered{
              (answer.ok ? "ok " : "err ") + (answer.ok ? value.dump() : value.get<std::string>()),
              ops_.written()};
        },
        queue_);
    ASSERT_TRUE(invoke_handler(call, reply, host_));
  }

  // A thousand copies of one letter, so the finished file shows which pieces reached it and in
  // what order.
  static std::string piece(char fill) { return util::base64_encode(std::string(1000, fill)); }

  bool all_answered() const {
    for (const auto& answer : answers_) {
      if (!answer) return false;
    }
    return true;
  }

  TempFolder tmp_;
  // The third write fails, which is the piece filled with 'c' in the ordering test.
  GatedOps ops_{3};
  BackupTable table_;
  NoDialogs dialogs_;
  std::shared_ptr<quoma::testing::TestMainQueue> queue_ =
      std::make_shared<quoma::testing::TestMainQueue>();
  // Declared after the table, the dialogs and the file calls, so its hold on the runtime, strand
  // and service is dropped before those go.
  CommandHost host_;
  std::vector<std::optional<Answered>> answers_;
};

// Five pieces and a finish are queued while the gate is shut. The third piece fails and is
// answered with its own error, but the calls behind it still run and the backup can be finished.
TEST_F(BackupQueueTest, EachPieceIsAnsweredOnlyOnceItIsWrittenAndInOrder) {
  const std::string id = std::string("\"id\":\"") + kId + "\"";
  for (const char fill : {'a', 'b', 'c', 'd', 'e'}) {
    dispatch("backup_write", "{" + id + ",\"data\":\"" + piece(fill) + "\"}");
  }
  dispatch("backup_finish", "{" + id + "}");

  // The main thread only queued the calls: nothing is written or answered yet.
  queue_->drain();
  // The strand may already have begun the first piece, but it is held at the gate, so the count
  // stays zero however the threads are scheduled.
  EXPECT_EQ(ops_.written(), 0);
  EXPECT_FALSE(answers_.front().has_value());

  ops_.release();
  ASSERT_TRUE(queue_->run_until([&] { return all_answered(); }));
  const std::vector<std::string> expected = {"ok null", "ok null", "err backup-write-failed",
                                             "ok null", "ok null", "ok null"};
  for (std::size_t i = 0; i < answers_.size(); ++i) {
    EXPECT_EQ(answers_[i]->text, expected[i]) << "answer " << i;
    // Answer 0 needs one write returned and answer 4 needs five. The finish, answer 5, writes no
    // piece, so min(6, 5) asks for five again. More is allowed, because the strand may have gone
    // on to a later piece before the count is read.
    EXPECT_GE(answers_[i]->written_by_then, static_cast<int>(std::min<std::size_t>(i + 1, 5)))
        << "answer " << i << " came before its piece was written";
  }
  // The failed piece leaves neither bytes nor a gap: 'd' follows 'b' directly, which makes 4000
  // bytes.
  EXPECT_EQ(read_file(tmp_ / "out.quomabackup"), std::string(1000, 'a') + std::string(1000, 'b') +
                                                     std::string(1000, 'd') +
                                                     std::string(1000, 'e'));
}

// No call here names the open writer, so each answer shows which check came first. "AA=" is
// refused as base64 before its unknown id matters, while "AA==" is sound and gets as far as the
// id.
TEST_F(BackupQueueTest, ChecksKeepTheirOrderAndTextsOnTheQueue) {
  ops_.release();
  dispatch("backup_write", R"({"id":"nobody","data":"AA="})");
  dispatch("backup_write", R"({"id":"nobody","data":"AA=="})");
  dispatch("backup_write", R"({"id":5,"data":"AA=="})");
  // 1500004 is a multiple of four, so the text is sound base64 and its length alone gets it
  // refused, again ahead of the unknown id.
  dispatch("backup_write", "{\"id\":\"nobody\",\"data\":\"" + std::string(1500004, 'A') + "\"}");
  dispatch("backup_abort", R"({"id":"nobody"})");
  dispatch("backup_finish", R"({"id":"nobody"})");
  ASSERT_TRUE(queue_->run_until([&] { return all_answered(); }));
  EXPECT_EQ(answers_[0]->text, "err invalid-backup-chunk");
  EXPECT_EQ(answers_[1]->text, "err backup-writer-closed");
  EXPECT_EQ(answers_[2]->text,
            "err invalid args `id` for command `backup_write`: invalid type: integer, expected a "
            "string");
  EXPECT_EQ(answers_[3]->text, "err backup-chunk-too-large");
  // Aborting an id that is not open succeeds, whereas finishing one is an error.
  EXPECT_EQ(answers_[4]->text, "ok null");
  EXPECT_EQ(answers_[5]->text, "err backup-writer-closed");
  EXPECT_EQ(ops_.written(), 0);
}

}  // namespace
}  // namespace quoma::backups
