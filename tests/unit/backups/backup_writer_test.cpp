/*
 * Tests the backup writer on its own, below the service and its table. A writer is created for a
 * chosen target, collects pieces in a partial file beside it, and commits by flushing that file
 * and renaming it over the target; a writer that goes away uncommitted removes its partial file.
 * write_chunk and commit return an error or nothing, so ASSERT_FALSE around them means success.
 * Classes derived from FileOps stand between the writer and the system to make chosen calls fail,
 * wait or be recorded.
 */
#include "src/backups/backup_writer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "tests/unit/backups/backup_test_support.hpp"

namespace quoma::backups {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// A fixed id makes the partial file's name known to the tests.
constexpr char kId[] = "0f0e0d0c-0b0a-4908-8706-050403020100";

// Only a view: the string must live as long as it is used. A temporary in the same call expression
// does.
std::span<const std::byte> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Reports why a create failed; the std::get below then throws and ends the test, since there is no
// writer to go on with.
BackupWriter create_ok(const std::filesystem::path& chosen, FileOps& ops = system_file_ops()) {
  auto created = BackupWriter::create(chosen, kId, ops);
  if (auto* error = std::get_if<BackupIoError>(&created)) {
    ADD_FAILURE() << "create failed: " << error->describe();
  }
  return std::get<BackupWriter>(std::move(created));
}

// Like create_ok, but sets how many written bytes bring on a flush ahead of the commit, so that a
// few bytes are enough to cause one.
BackupWriter create_stepped(const std::filesystem::path& chosen, FileOps& ops,
                            std::uint64_t flush_step) {
  auto created = BackupWriter::create(chosen, kId, ops, nullptr, flush_step);
  if (auto* error = std::get_if<BackupIoError>(&created)) {
    ADD_FAILURE() << "create failed: " << error->describe();
  }
  return std::get<BackupWriter>(std::move(created));
}

// Expects the create to fail and returns its error. If it succeeded, the test is marked failed and
// gets an empty error, which the caller can still compare.
BackupIoError create_error(const std::filesystem::path& chosen, const std::string& id = kId) {
  auto created = BackupWriter::create(chosen, id);
  EXPECT_TRUE(std::holds_alternative<BackupIoError>(created)) << chosen;
  if (auto* error = std::get_if<BackupIoError>(&created)) return *error;
  return {};
}

TEST(BackupWriterCreate, RefusesDestinationsItCannotWriteBeside) {
  TempFolder tmp;
  write_file(tmp / "plain", "x");
  std::filesystem::create_directory(tmp / "folder");

  EXPECT_EQ(create_error(tmp / "folder").message, kInvalidDestination);
  EXPECT_EQ(create_error("relative-name").message, kInvalidDestination);
  // The id becomes part of a file name, so an empty one is refused, and so is the next one, whose
  // "../" would lead out of the folder.
  EXPECT_EQ(create_error(tmp / "a.quomabackup", "").message, kInvalidDestination);
  EXPECT_EQ(create_error(tmp / "a.quomabackup", "../escape").message, kInvalidDestination);
  // Here the destination looks sound and the system itself refuses it, so its error code is passed
  // on in place of a message of the writer's own.
  EXPECT_EQ(create_error(tmp / "missing" / "a.quomabackup").os_error, ENOENT);
  EXPECT_EQ(create_error(tmp / "plain" / "a.quomabackup").os_error, ENOTDIR);
  EXPECT_NE(create_error("/proc/self/a.quomabackup").os_error, 0);
  EXPECT_EQ(testing::entry_count(tmp.path()), 2u);
}

TEST(BackupWriterCreate, PartialFileIsNewPrivateAndBesideTheTarget) {
  TempFolder tmp;
  BackupWriter writer = create_ok(tmp / "b.quomabackup");
  const auto partial = tmp / (std::string(".quoma-backup-") + kId + ".partial");
  EXPECT_EQ(writer.partial_path(), partial);
  EXPECT_EQ(writer.final_path(), tmp / "b.quomabackup");
  struct stat st {};
  // lstat does not follow links, so this looks at the entry itself. Mode 0600 below means that
  // only the owner may read or write the unfinished backup.
  ASSERT_EQ(::lstat(partial.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(tmp / "b.quomabackup"));
}

TEST(BackupWriterCreate, NeverFollowsOrReusesAnEntryAtThePartialPath) {
  TempFolder tmp;
  const auto partial = tmp / (std::string(".quoma-backup-") + kId + ".partial");
  // The link points at nothing. An open that merely creates what is missing would follow it and
  // make "elsewhere"; the writer gets EEXIST instead and leaves the link as it was.
  std::filesystem::create_symlink(tmp / "elsewhere", partial);
  EXPECT_EQ(create_error(tmp / "c.quomabackup").os_error, EEXIST);
  EXPECT_FALSE(std::filesystem::exists(tmp / "elsewhere"));
  EXPECT_TRUE(std::filesystem::is_symlink(partial));
}

TEST(BackupWriterLifecycle, DestroyingAnOpenWriterDeletesItsPartialFile) {
  TempFolder tmp;
  // Kept outside the block, because the path is needed after the writer has gone.
  std::filesystem::path partial;
  {
    BackupWriter writer = create_ok(tmp / "d.quomabackup");
    partial = writer.partial_path();
    ASSERT_FALSE(writer.write_chunk(bytes_of("abc")));
  }
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_EQ(testing::entry_count(tmp.path()), 0u);
}

TEST(BackupWriterLifecycle, CommitReplacesAnExistingFileWhole) {
  TempFolder tmp;
  const auto target = tmp / "e.quomabackup";
  // Longer than the new content, so writing over the old file in place would leave its tail behind
  // and be noticed.
  write_file(target, "old content that is longer than the new one");
  BackupWriter writer = create_ok(target);
  ASSERT_FALSE(writer.write_chunk(bytes_of("new ")));
  ASSERT_FALSE(writer.write_chunk(bytes_of("bytes")));
  EXPECT_EQ(read_file(target), "old content that is longer than the new one");
  EXPECT_FALSE(writer.commit());
  EXPECT_EQ(read_file(target), "new bytes");
  EXPECT_EQ(testing::entry_count(tmp.path()), 1u);
  // After a commit the writer is closed for good, and both calls say so with an error of their
  // own.
  EXPECT_EQ(writer.commit()->message, kWriterClosed);
  EXPECT_EQ(writer.write_chunk(bytes_of("x"))->message, kWriterClosed);
}

TEST(BackupWriterLifecycle, FailedRenameDeletesThePartialFile) {
  TempFolder tmp;
  const auto target = tmp / "f.quomabackup";
  BackupWriter writer = create_ok(target);
  ASSERT_FALSE(writer.write_chunk(bytes_of("data")));
  // A folder with content at the target makes the rename fail, which comes after the data has been
  // written and flushed. The writer must then remove its partial file itself.
  std::filesystem::create_directories(target / "inside");
  const auto error = writer.commit();
  ASSERT_TRUE(error);
  EXPECT_NE(error->os_error, 0);
  EXPECT_FALSE(std::filesystem::exists(writer.partial_path()));
  EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
}

// Lets a chosen number of writes leave half their bytes on disk and then fail, as a full disk does.
class TornWriteOps : public FileOps {
 public:
  // How many of the next writes fail; each failure takes one off. syncs_failing works the same way
  // for sync.
  int torn_writes = 0;
  int syncs_failing = 0;
  std::vector<std::string> calls;

  ssize_t write_at(int fd, const std::byte* data, size_t size, off_t offset) override {
    calls.push_back("write");
    if (torn_writes > 0) {
      --torn_writes;
      // Half the bytes really land in the file, so the writer is told of a failure while the file
      // has grown.
      FileOps::write_at(fd, data, size / 2, offset);
      // Set after the real write, which could otherwise change errno again.
      errno = ENOSPC;
      return -1;
    }
    return FileOps::write_at(fd, data, size, offset);
  }
  int truncate(int fd, off_t size) override {
    calls.push_back("truncate");
    return FileOps::truncate(fd, size);
  }
  int sync(int fd) override {
    calls.push_back("sync");
    if (syncs_failing > 0) {
      --syncs_failing;
      errno = EIO;
      return -1;
    }
    return FileOps::sync(fd);
  }
  int rename(const std::string& from, const std::string& to) override {
    calls.push_back("rename");
    return FileOps::rename(from, to);
  }
  int sync_folder(const std::string& path) override {
    calls.push_back("sync_folder");
    return FileOps::sync_folder(path);
  }
};

// A failed piece does not move the writer's position. The count stays at the 6 bytes of "first|",
// so "last" is written at offset 6 over the leftovers, and the rest of them must be cut off before
// the file is committed.
TEST(BackupWriterFaults, LeftoversOfAFailedWriteNeverReachTheCommittedFile) {
  TempFolder tmp;
  TornWriteOps ops;
  const auto target = tmp / "g.quomabackup";
  BackupWriter writer = create_ok(target, ops);
  ASSERT_FALSE(writer.write_chunk(bytes_of("first|")));
  ops.torn_writes = 1;
  const auto failed = writer.write_chunk(bytes_of("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->os_error, ENOSPC);
  EXPECT_EQ(writer.written(), 6u);
  ASSERT_FALSE(writer.write_chunk(bytes_of("last")));
  // Drops the recorded writes, so that the list below holds the commit's calls alone.
  ops.calls.clear();
  ASSERT_FALSE(writer.commit());
  EXPECT_EQ(read_file(target), "first|last");
  // The order matters: the leftovers go first, the data reaches the disk before the name points to
  // it, and the folder is flushed last to make the rename itself last.
  EXPECT_EQ(ops.calls, (std::vector<std::string>{"truncate", "sync", "rename", "sync_folder"}));
}

TEST(BackupWriterFaults, FailedFlushKeepsTheOldFileAndDeletesThePartial) {
  TempFolder tmp;
  TornWriteOps ops;
  const auto target = tmp / "h.quomabackup";
  write_file(target, "previous");
  BackupWriter writer = create_ok(target, ops);
  ASSERT_FALSE(writer.write_chunk(bytes_of("next")));
  // The flush in the commit fails, so the rename must not happen: the new data may not be on the
  // disk, and the old file is still whole.
  ops.syncs_failing = 1;
  const auto error = writer.commit();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->os_error, EIO);
  EXPECT_EQ(read_file(target), "previous");
  EXPECT_EQ(testing::entry_count(tmp.path()), 1u);
}

// Records the ranges the writer starts on their way to the device.
class WritebackOps : public TornWriteOps {
 public:
  // Pairs of offset and size, in the order of the calls.
  std::vector<std::pair<off_t, off_t>> started;
  int start_writeback(int fd, off_t offset, off_t size) override {
    started.emplace_back(offset, size);
    return FileOps::start_writeback(fd, offset, size);
  }
};

// Each piece is handed to the device as it is written, so the commit's flush has little left;
// an empty piece (whose range would be the whole file) and a failed write start nothing.
TEST(BackupWriterLifecycle, EachWrittenPieceStartsOnItsWayToTheDevice) {
  TempFolder tmp;
  WritebackOps ops;
  const auto target = tmp / "w.quomabackup";
  BackupWriter writer = create_ok(target, ops);
  ASSERT_FALSE(writer.write_chunk(bytes_of("abc")));
  ASSERT_FALSE(writer.write_chunk({}));
  ops.torn_writes = 1;
  ASSERT_TRUE(writer.write_chunk(bytes_of("lost")));
  ASSERT_FALSE(writer.write_chunk(bytes_of("defgh")));
  // "abc" covers 0 to 3. The failed "lost" left the position at 3, so "defgh" is recorded as five
  // bytes from there.
  EXPECT_EQ(ops.started, (std::vector<std::pair<off_t, off_t>>{{0, 3}, {3, 5}}));
  ASSERT_FALSE(writer.commit());
  EXPECT_EQ(read_file(target), "abcdefgh");
}

// Records the flushes ahead of the commit: the file's size when each ran and the thread it ran on,
// beside the order of the calls; a flush can be made to fail or to wait until it is let go.
class FlushOps : public FileOps {
 public:
  int flushes_failing = 0;
  // Set before the writer exists, and afterwards changed only under the mutex through
  // let_flushes_go().
  bool flushes_wait = false;

  // Notes the file's size and the thread, then marks the start and the end as separate calls, so a
  // test can see what happened in between.
  int sync_data(int fd) override {
    std::unique_lock lock(mutex_);
    struct stat st {};
    ::fstat(fd, &st);
    flushed_sizes_.push_back(st.st_size);
    flush_threads_.push_back(std::this_thread::get_id());
    calls_.push_back("flush");
    changed_.notify_all();
    // Waiting gives up the mutex, so other calls can still be recorded and the flush can be let go
    // meanwhile.
    changed_.wait(lock, [this] { return !flushes_wait; });
    calls_.push_back("flushed");
    if (flushes_failing > 0) {
      --flushes_failing;
      errno = EIO;
      return -1;
    }
    return FileOps::sync_data(fd);
  }
  int sync(int fd) override {
    record("sync");
    return FileOps::sync(fd);
  }
  int close(int fd) override {
    record("close");
    return FileOps::close(fd);
  }
  int rename(const std::string& from, const std::string& to) override {
    record("rename");
    return FileOps::rename(from, to);
  }

  // Whether `count` flushes have started within a few seconds.
  bool wait_for_flushes(std::size_t count) {
    // Gives up with false when the time runs out, so a flush that does not come fails the test and
    // does not hang it.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return flushed_sizes_.size() >= count; });
  }
  void let_flushes_go() {
    {
      const std::lock_guard lock(mutex_);
      flushes_wait = false;
    }
    changed_.notify_all();
  }
  std::vector<off_t> flushed_sizes() {
    const std::lock_guard lock(mutex_);
    return flushed_sizes_;
  }
  std::vector<std::thread::id> flush_threads() {
    const std::lock_guard lock(mutex_);
    return flush_threads_;
  }
  std::vector<std::string> calls() {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void record(const char* call) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<off_t> flushed_sizes_;
  std::vector<std::thread::id> flush_threads_;
  std::vector<std::string> calls_;
};

// Each step of written bytes, counted from the last flush asked for, flushes the file off the
// writing thread; a write that ends short of the step flushes nothing.
TEST(BackupWriterFlushAhead, EachStepWrittenIsFlushedOffTheWritingThread) {
  // A flush step, the sizes of the pieces written in turn, and where flushes are due.
  struct Case {
    std::uint64_t step;
    std::vector<std::size_t> pieces;
    std::vector<off_t> flushed_at;  // the file's size at each flush
  };
  // With step 8 and pieces of 3, the third piece brings 9 bytes and a flush; counting starts again
  // at 9, so 15 is short and 18 is the next. In the second case the piece of 20 passes the step
  // twice over but causes one flush, at 29. In the last, the empty piece at 9 bytes causes none.
  const Case cases[] = {
      {8, {3, 3, 3, 3, 3, 3}, {9, 18}},
      {8, {8, 1, 20}, {8, 29}},
      {8, {7}, {}},
      {5, {4, 1, 4, 0, 1, 5}, {5, 10, 15}},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    FlushOps ops;
    const auto target = tmp / "s.quomabackup";
    BackupWriter writer = create_stepped(target, ops, c.step);
    std::string expected;
    for (const std::size_t size : c.pieces) {
      // The letter depends on the bytes written so far, so misplaced pieces would show in the
      // file.
      const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      ASSERT_FALSE(writer.write_chunk(bytes_of(piece)));
      expected += piece;
      // Each flush is awaited before the next write, so the size it saw is the one it was asked at.
      const auto due = static_cast<std::size_t>(std::ranges::count_if(
          c.flushed_at, [&](off_t at) { return at <= static_cast<off_t>(expected.size()); }));
      // In the first case one flush is due at 9 bytes and still one at 12 and 15. The check after
      // it makes sure that no more than those have started.
      ASSERT_TRUE(ops.wait_for_flushes(due)) << "step " << c.step << " at " << expected.size();
      EXPECT_EQ(ops.flushed_sizes().size(), due) << "step " << c.step << " at " << expected.size();
    }
    ASSERT_FALSE(writer.commit());
    // Compared again after the commit, which waits for flushes, so one that started late or
    // without need would show here.
    EXPECT_EQ(ops.flushed_sizes(), c.flushed_at) << "step " << c.step;
    for (const std::thread::id thread : ops.flush_threads()) {
      EXPECT_NE(thread, std::this_thread::get_id());
    }
    EXPECT_EQ(read_file(target), expected);
  }
}

// The system reports a lost write to one flush only: a flush ahead that failed fails the commit,
// even when the commit's own flush then succeeds, and the chosen file keeps what it held.
TEST(BackupWriterFlushAhead, AFailedFlushFailsTheCommitAndKeepsTheOldFile) {
  TempFolder tmp;
  FlushOps ops;
  ops.flushes_failing = 1;
  const auto target = tmp / "t.quomabackup";
  write_file(target, "previous");
  BackupWriter writer = create_stepped(target, ops, 4);
  ASSERT_FALSE(writer.write_chunk(bytes_of("abcd")));
  // The failure must belong to the flush ahead, so the test waits until that has started before it
  // goes on.
  ASSERT_TRUE(ops.wait_for_flushes(1));
  // The failed flush is not reported here: a later piece is still accepted, and the error comes
  // out at the commit.
  ASSERT_FALSE(writer.write_chunk(bytes_of("ef")));
  const auto error = writer.commit();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->os_error, EIO);
  EXPECT_EQ(read_file(target), "previous");
  EXPECT_EQ(testing::entry_count(tmp.path()), 1u);
  const auto calls = ops.calls();
  // No rename was tried, so the old file was left alone and not put back.
  EXPECT_EQ(std::ranges::count(calls, "rename"), 0);
}

// A flush still running when the writer commits or goes away ends before the file is flushed
// for the commit or closed.
TEST(BackupWriterFlushAhead, ARunningFlushEndsBeforeTheFileIsClosed) {
  for (const bool commit : {true, false}) {
    TempFolder tmp;
    FlushOps ops;
    ops.flushes_wait = true;
    // With a step of 1 the single byte below is enough to start a flush, which then hangs until it
    // is let go.
    BackupWriter writer = create_stepped(tmp / "u.quomabackup", ops, 1);
    ASSERT_FALSE(writer.write_chunk(bytes_of("x")));
    ASSERT_TRUE(ops.wait_for_flushes(1));
    // Runs on a thread of its own because ending the writer blocks until the flush is done, and
    // this thread has to let it go.
    std::thread ending([&writer, commit] {
      if (commit) {
        EXPECT_FALSE(writer.commit());
      } else {
        // Moves the writer into a local that is destroyed at once, which ends it without a commit.
        BackupWriter gone = std::move(writer);
      }
    });
    // Long enough for a writer that did not wait to have closed the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ops.let_flushes_go();
    ending.join();
    const auto calls = ops.calls();
    const auto flushed = std::ranges::find(calls, "flushed");
    const auto closed = std::ranges::find(calls, "close");
    // The close must have been recorded, since a missing one would be the end of the list and the
    // comparison below would pass for nothing. A missing "flushed" is the end too and makes that
    // comparison fail.
    ASSERT_NE(closed, calls.end()) << (commit ? "commit" : "destroy");
    EXPECT_LT(flushed, closed) << (commit ? "commit" : "destroy");
    if (commit) {
      EXPECT_LT(flushed, std::ranges::find(calls, "sync"));
    }
  }
}

// Accepts every write without storing it, so that the size cap can be reached quickly.
class DiscardingOps : public FileOps {
 public:
  // Reports the full size as written, so the writer's count grows while the file stays empty.
  ssize_t write_at(int, const std::byte*, size_t size, off_t) override {
    return static_cast<ssize_t>(size);
  }
};

// Fills the writer to ten bytes below the cap and then tries the sizes around it. Eight blocks of
// 64 MiB make 512 MiB, and the rest is worked out from the cap itself.
TEST(BackupWriterLimits, TotalIsCappedAtExactly528MiB) {
  TempFolder tmp;
  DiscardingOps ops;
  BackupWriter writer = create_ok(tmp / "i.quomabackup", ops);
  const std::vector<std::byte> block(64 << 20);
  for (int i = 0; i < 8; ++i) ASSERT_FALSE(writer.write_chunk(block));
  const std::vector<std::byte> rest(kMaxBackupBytes - writer.written() - 10);
  ASSERT_FALSE(writer.write_chunk(rest));
  const std::vector<std::byte> eleven(11);
  // Eleven bytes would pass the cap by one. The piece is refused whole and the count does not
  // move, so no part of it is taken.
  EXPECT_EQ(writer.write_chunk(eleven)->message, kTooLarge);
  EXPECT_EQ(writer.written(), kMaxBackupBytes - 10);
  const std::vector<std::byte> ten(10);
  // Ten bytes reach the cap exactly and are accepted, which also shows that the refusal before did
  // not close the writer.
  EXPECT_FALSE(writer.write_chunk(ten));
  EXPECT_EQ(writer.written(), kMaxBackupBytes);
  const std::vector<std::byte> one(1);
  EXPECT_EQ(writer.write_chunk(one)->message, kTooLarge);
  // An empty piece adds nothing and is accepted even when the backup is full.
  EXPECT_FALSE(writer.write_chunk({}));
}

}  // namespace
}  // namespace quoma::backups
