/*
 * Runs the backup service against real files in a temporary folder, with a scripted save dialog
 * and ids that can be known in advance. A begin asks the dialog for a target, opens a partial file
 * beside it and hands back an id through a callback; write, finish and abort then take that id and
 * return their result directly. The fixture turns the callback into a blocking call, so most tests
 * read as plain sequences. Open writers live in one table shared by these commands, and the last
 * tests look at that table after a fault and under several threads.
 */
#include "src/backups/backup_service.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "src/util/base64.hpp"
#include "tests/unit/backups/backup_test_support.hpp"

namespace quoma::backups {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// A save dialog that gives a prepared answer and records what it was asked. The mutex covers saves
// that run at once on several workers. Tests set and read the fields without it, so they must do
// so while no begin is under way.
class FakeDialogs final : public platform::DialogProvider {
 public:
  // Empty stands for a dialog the user cancelled.
  std::optional<platform::ChosenLocation> answer;
  bool fail = false;
  int saves = 0;
  platform::SaveDialogOptions last;
  std::mutex mutex;

  std::optional<platform::ChosenLocation> save(
      const platform::SaveDialogOptions& options) override {
    std::lock_guard lock(mutex);
    ++saves;
    last = options;
    // Thrown after the call has been recorded, so a failing dialog still counts in saves.
    if (fail) throw std::runtime_error("no display");
    return answer;
  }
  std::optional<std::vector<platform::ChosenLocation>> open(
      const platform::OpenDialogOptions&) override {
    return std::nullopt;
  }

  void choose(const std::filesystem::path& path) {
    answer = platform::ChosenLocation{path.string(), ""};
  }
};

// Writer ids in sequence, so that tests know the id (and the partial file) before begin runs.
class SequentialIds {
 public:
  // Starting from twelve digits keeps the last group at the length a UUID has. The first call
  // gives ...100000000001.
  std::string next() {
    std::lock_guard lock(mutex_);
    return "00000000-0000-4000-8000-" + std::to_string(100000000000 + ++count_);
  }
  // Gives the id the next call of next() will return, without using it up: with no id issued yet
  // that is also ...100000000001.
  std::string peek() {
    std::lock_guard lock(mutex_);
    return "00000000-0000-4000-8000-" + std::to_string(100000000001 + count_);
  }

 private:
  std::mutex mutex_;
  int count_ = 0;
};

class BackupServiceTest : public ::testing::Test {
 protected:
  // The service is built from members declared before it, which therefore exist by then and
  // outlive it.
  BackupServiceTest()
      : service_(
            table_, dialogs_, [this] { return ids_.next(); }, ops_) {}

  // Waits for the callback and returns what it was given, so the begin is over, with its dialog
  // call recorded, when the test goes on.
  Result<std::optional<std::string>> begin(const std::string& name) {
    std::promise<Result<std::optional<std::string>>> answer;
    auto answered = answer.get_future();
    service_.begin(name, runtime_, [&answer](Result<std::optional<std::string>> r) {
      answer.set_value(std::move(r));
    });
    return answered.get();
  }

  // Begins a backup to the given target and returns its id. On failure the test is marked failed
  // and gets an empty string, because an EXPECT does not stop it and the missing value must not be
  // read.
  std::string begin_ok(const std::filesystem::path& target) {
    dialogs_.choose(target);
    auto begun = begin("Backup.quomabackup");
    EXPECT_TRUE(begun.ok() && begun.value().has_value());
    return begun.ok() && begun.value() ? *begun.value() : std::string();
  }

  // Gives no value for a success, so that comparing with an expected error fails cleanly and
  // error() is not asked of a result that has none.
  static std::optional<ErrorCode> error_of(const Result<void>& r) {
    return r.ok() ? std::nullopt : std::optional<ErrorCode>(r.error());
  }

  FileOps ops_;
  BackupTable table_;
  FakeDialogs dialogs_;
  SequentialIds ids_;
  framework::TaskRuntime runtime_{{2, 4}};
  FileBackupService service_;
  TempFolder tmp_;
};

TEST_F(BackupServiceTest, BadNamesAreRefusedBeforeAnyDialog) {
  // Besides the empty name these hold both kinds of slash and three control characters: a tab,
  // DEL, and U+0085 in its two UTF-8 bytes. The literals are split before the "b" because a hex
  // escape would otherwise take it as one more digit.
  for (const std::string name : {"", "a/b", "a\\b", "a\tb",
                                 "a\x7f"
                                 "b",
                                 "a\xc2\x85"
                                 "b"}) {
    const auto begun = begin(name);
    ASSERT_FALSE(begun.ok()) << name;
    EXPECT_EQ(begun.error(), ErrorCode::invalid_backup_name) << name;
  }
  EXPECT_EQ(dialogs_.saves, 0);
}

// Covers the cancelled dialog as well: the begin succeeds with no id and creates no file. A name
// with spaces and letters beyond ASCII passes the name check and reaches the dialog as it was
// given.
TEST_F(BackupServiceTest, DialogGetsTheNameUnchangedAndTheOneBackupFilter) {
  dialogs_.answer.reset();
  const auto begun = begin("Квома 2026-01-01.quomabackup");
  ASSERT_TRUE(begun.ok());
  EXPECT_FALSE(begun.value().has_value());
  EXPECT_EQ(dialogs_.last.default_name, "Квома 2026-01-01.quomabackup");
  EXPECT_FALSE(dialogs_.last.title.has_value());
  ASSERT_EQ(dialogs_.last.filters.size(), 1u);
  EXPECT_EQ(dialogs_.last.filters[0].name, "Quoma backup");
  EXPECT_EQ(dialogs_.last.filters[0].extensions, std::vector<std::string>{"quomabackup"});
  EXPECT_EQ(testing::entry_count(tmp_.path()), 0u);
}

TEST_F(BackupServiceTest, DialogFailureAndNonFileLocations) {
  dialogs_.fail = true;
  auto begun = begin("b.quomabackup");
  ASSERT_FALSE(begun.ok());
  EXPECT_EQ(begun.error(), ErrorCode::backup_dialog_failed);

  dialogs_.fail = false;
  // A location with no local path has nothing to write beside, so it is refused with an error
  // different from that of a failed dialog.
  dialogs_.answer = platform::ChosenLocation{std::nullopt, "sftp://host/b.quomabackup"};
  begun = begin("b.quomabackup");
  ASSERT_FALSE(begun.ok());
  EXPECT_EQ(begun.error(), ErrorCode::invalid_backup_location);
}

// The targets are an existing folder, a file in a missing folder, a file below a plain file, and
// one in /proc, where files cannot be created.
TEST_F(BackupServiceTest, UnusableDestinationsFailAndLeaveNothing) {
  write_file(tmp_ / "plain", "x");
  std::filesystem::create_directory(tmp_ / "folder");
  for (const auto& target :
       {tmp_ / "folder", tmp_ / "missing" / "b.quomabackup", tmp_ / "plain" / "b.quomabackup",
        std::filesystem::path("/proc/self/b.quomabackup")}) {
    // Taken before the begin, because a failed begin returns no id. The finish below uses it to
    // show that no writer was left in the table.
    const std::string id = ids_.peek();
    dialogs_.choose(target);
    const auto begun = begin("b.quomabackup");
    ASSERT_FALSE(begun.ok()) << target;
    EXPECT_EQ(begun.error(), ErrorCode::backup_write_failed) << target;
    EXPECT_EQ(error_of(service_.finish(id)), ErrorCode::backup_writer_closed) << target;
  }
  // Only "plain" and "folder", made by the test itself, remain; no partial file was left beside
  // them.
  EXPECT_EQ(testing::entry_count(tmp_.path()), 2u);
}

// The partial file must be newly created. A file already at that path makes the begin fail and
// keeps its content, even though the chosen target itself is free.
TEST_F(BackupServiceTest, AnEntryAlreadyAtThePartialPathFailsTheBegin) {
  const auto partial = tmp_ / (".quoma-backup-" + ids_.peek() + ".partial");
  write_file(partial, "someone else's");
  dialogs_.choose(tmp_ / "b.quomabackup");
  const auto begun = begin("b.quomabackup");
  ASSERT_FALSE(begun.ok());
  EXPECT_EQ(begun.error(), ErrorCode::backup_write_failed);
  EXPECT_EQ(read_file(partial), "someone else's");
}

// Follows one backup to its end. The pieces collect in the partial file while the target still
// reads "old", and finish puts the whole in its place.
TEST_F(BackupServiceTest, WholeBackupReplacesTheChosenFileOnlyAtFinish) {
  const auto target = tmp_ / "b.quomabackup";
  write_file(target, "old");
  const std::string id = begin_ok(target);
  EXPECT_TRUE(std::filesystem::exists(tmp_ / (".quoma-backup-" + id + ".partial")));
  EXPECT_TRUE(service_.write(id, util::base64_encode(std::string_view("hello "))).ok());
  // An empty piece is valid and adds nothing.
  EXPECT_TRUE(service_.write(id, "").ok());
  EXPECT_TRUE(service_.write(id, util::base64_encode(std::string_view("world"))).ok());
  EXPECT_EQ(read_file(target), "old");
  EXPECT_TRUE(service_.finish(id).ok());
  EXPECT_EQ(read_file(target), "hello world");
  // One entry means that the partial file has become the target and was not copied to it.
  EXPECT_EQ(testing::entry_count(tmp_.path()), 1u);
  EXPECT_EQ(error_of(service_.finish(id)), ErrorCode::backup_writer_closed);
  EXPECT_EQ(error_of(service_.write(id, "AAAA")), ErrorCode::backup_writer_closed);
}

// The checks run in the order size, base64, id. The unknown id is reported only for "Zg==", which
// passes the first two.
TEST_F(BackupServiceTest, ChunkChecksRunBeforeTheIdIsLookedUp) {
  const std::string id = begin_ok(tmp_ / "b.quomabackup");
  const std::string longest(kMaxChunkText, 'A');
  EXPECT_TRUE(service_.write(id, longest).ok());
  // One character more also breaks the multiple of four that base64 needs, yet the size is what
  // gets reported, so it is checked first.
  EXPECT_EQ(error_of(service_.write(id, longest + "A")), ErrorCode::backup_chunk_too_large);
  // Strict base64: "Zg" lacks its padding, and the next line shows that a trailing newline is
  // refused too.
  EXPECT_EQ(error_of(service_.write(id, "Zg")), ErrorCode::invalid_backup_chunk);
  EXPECT_EQ(error_of(service_.write(id, "Zm9v\n")), ErrorCode::invalid_backup_chunk);
  EXPECT_EQ(error_of(service_.write("unknown", longest + "A")), ErrorCode::backup_chunk_too_large);
  EXPECT_EQ(error_of(service_.write("unknown", "Zg")), ErrorCode::invalid_backup_chunk);
  EXPECT_EQ(error_of(service_.write("unknown", "Zg==")), ErrorCode::backup_writer_closed);
  EXPECT_TRUE(service_.finish(id).ok());
  // Only the one accepted piece counts. Four characters of base64 carry three bytes, and the
  // refused pieces added none.
  EXPECT_EQ(std::filesystem::file_size(tmp_ / "b.quomabackup"), kMaxChunkText / 4 * 3);
}

// An abort may be repeated or name an id that was not issued, and still succeeds. Write and finish
// on the closed id are errors.
TEST_F(BackupServiceTest, AbortDeletesThePartialAndClosesTheId) {
  const auto target = tmp_ / "b.quomabackup";
  const std::string id = begin_ok(target);
  EXPECT_TRUE(service_.write(id, "AAAA").ok());
  EXPECT_TRUE(service_.abort(id).ok());
  EXPECT_TRUE(service_.abort(id).ok());
  EXPECT_TRUE(service_.abort("never-issued").ok());
  EXPECT_EQ(error_of(service_.write(id, "AAAA")), ErrorCode::backup_writer_closed);
  EXPECT_EQ(error_of(service_.finish(id)), ErrorCode::backup_writer_closed);
  EXPECT_EQ(testing::entry_count(tmp_.path()), 0u);
}

TEST_F(BackupServiceTest, FailedCommitDeletesThePartialAndForgetsTheWriter) {
  const auto target = tmp_ / "b.quomabackup";
  const std::string id = begin_ok(target);
  EXPECT_TRUE(service_.write(id, "AAAA").ok());
  // A file cannot be renamed over a folder that has something in it. The folder is made only after
  // the begin, which would have refused it as a target.
  std::filesystem::create_directories(target / "kept");
  EXPECT_EQ(error_of(service_.finish(id)), ErrorCode::backup_commit_failed);
  // The failed finish has already taken the writer out of the table, so a second try finds no such
  // id and cannot resume.
  EXPECT_EQ(error_of(service_.finish(id)), ErrorCode::backup_writer_closed);
  EXPECT_EQ(testing::entry_count(tmp_.path()), 1u);
}

// Two writers are open at once and get their pieces in the opposite order to their begins, so a
// mix-up of ids would show in the files.
TEST_F(BackupServiceTest, SeveralBackupsStayApart) {
  const std::string first = begin_ok(tmp_ / "one.quomabackup");
  const std::string second = begin_ok(tmp_ / "two.quomabackup");
  EXPECT_NE(first, second);
  EXPECT_TRUE(service_.write(second, util::base64_encode(std::string_view("2"))).ok());
  EXPECT_TRUE(service_.write(first, util::base64_encode(std::string_view("1"))).ok());
  EXPECT_TRUE(service_.finish(first).ok());
  EXPECT_TRUE(service_.finish(second).ok());
  EXPECT_EQ(read_file(tmp_ / "one.quomabackup"), "1");
  EXPECT_EQ(read_file(tmp_ / "two.quomabackup"), "2");
}

// Throws from inside a write, as an internal fault under the table's lock would.
class ThrowingOps final : public FileOps {
 public:
  // Off at first, so that the backup can be opened normally before the fault.
  bool throw_on_write = false;
  ssize_t write_at(int fd, const std::byte* data, size_t size, off_t offset) override {
    if (throw_on_write) throw std::runtime_error("fault");
    return FileOps::write_at(fd, data, size, offset);
  }
};

// An exception during a write leaves the table unusable for good, because the state it guards may
// be half changed. The test builds its own service, as the fixture's file calls cannot throw on
// demand.
TEST(BackupServiceFaults, AFaultUnderTheLockMakesEveryCommandUnavailable) {
  TempFolder tmp;
  ThrowingOps ops;
  BackupTable table;
  FakeDialogs dialogs;
  SequentialIds ids;
  framework::TaskRuntime runtime({2, 4});
  FileBackupService service(
      table, dialogs, [&ids] { return ids.next(); }, ops);
  const auto begin = [&] {
    std::promise<Result<std::optional<std::string>>> answer;
    auto answered = answer.get_future();
    service.begin("b.quomabackup", runtime, [&answer](Result<std::optional<std::string>> r) {
      answer.set_value(std::move(r));
    });
    return answered.get();
  };

  dialogs.choose(tmp / "b.quomabackup");
  const auto begun = begin();
  ASSERT_TRUE(begun.ok() && begun.value());
  const std::string id = *begun.value();
  ops.throw_on_write = true;
  EXPECT_EQ(service.write(id, "AAAA").error(), ErrorCode::backup_writer_unavailable);
  ops.throw_on_write = false;
  // The file calls work again by now, so this error comes from the table and not from the write.
  EXPECT_EQ(service.write(id, "AAAA").error(), ErrorCode::backup_writer_unavailable);
  EXPECT_EQ(service.finish(id).error(), ErrorCode::backup_writer_unavailable);
  EXPECT_EQ(service.abort(id).error(), ErrorCode::backup_writer_unavailable);
  // The text of a piece is checked before the table is touched, so a bad piece still gets its own
  // error.
  EXPECT_EQ(service.write(id, "Zg").error(), ErrorCode::invalid_backup_chunk);

  // The id the next begin would use, which lets the test look for a partial file that a refused
  // begin might leave behind.
  const std::string next_partial = ".quoma-backup-" + ids.peek() + ".partial";
  dialogs.choose(tmp / "c.quomabackup");
  const auto refused = begin();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), ErrorCode::backup_writer_unavailable);
  EXPECT_FALSE(std::filesystem::exists(tmp / next_partial));
  // The writer that was open when the table broke stays, with its partial file, until exit.
  EXPECT_EQ(testing::entry_count(tmp.path()), 1u);
}

// Eight begins run on the workers while this thread writes to a backup already open, so inserts
// into the table and lookups in it overlap. The dialog still answers main.quomabackup, so the
// begins share one target and only their ids keep the partial files apart.
TEST_F(BackupServiceTest, BeginsOnWorkersRaceSafelyWithWritesOnAnotherThread) {
  const std::string id = begin_ok(tmp_ / "main.quomabackup");
  std::vector<std::future<Result<std::optional<std::string>>>> begins;
  // Made at full size from the start, because the callbacks hold references to the elements and
  // growing the vector could move them.
  std::vector<std::promise<Result<std::optional<std::string>>>> answers(8);
  for (auto& answer : answers) {
    begins.push_back(answer.get_future());
    service_.begin("x.quomabackup", runtime_, [&answer](Result<std::optional<std::string>> r) {
      answer.set_value(std::move(r));
    });
  }
  // "QUJD" decodes to the three bytes "ABC", so 200 writes make the 600 bytes checked at the end.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(service_.write(id, "QUJD").ok());
  for (auto& begun : begins) {
    const auto r = begun.get();
    ASSERT_TRUE(r.ok() && r.value());
    // Aborted and not finished, as a finish would replace the shared target.
    EXPECT_TRUE(service_.abort(*r.value()).ok());
  }
  EXPECT_TRUE(service_.finish(id).ok());
  EXPECT_EQ(std::filesystem::file_size(tmp_ / "main.quomabackup"), 600u);
}

}  // namespace
}  // namespace quoma::backups
