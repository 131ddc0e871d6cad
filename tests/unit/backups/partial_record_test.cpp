/*
 * Checks that a record on disk lists the partial files of open backup writers, and that a clean-up
 * deletes only what dead writers left behind. The record tests run BackupWriter with a
 * PartialRecord in a temporary folder of their own, then look at the record, the partial file and
 * the chosen file. One test kills a real child process in the middle of a backup. Others append
 * entries by hand, one line each of pid, start time and the path in hex, using the pid of a child
 * that is already gone.
 */
#include "src/backups/partial_record.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <variant>

#include "src/backups/backup_writer.hpp"
#include "tests/unit/backups/backup_test_support.hpp"

namespace quoma::backups {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

constexpr char kId[] = "6b1f3c2e-9a7d-4e5f-8c1b-2d3e4f5a6b7c";

std::span<const std::byte> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Uses lstat, so a symbolic link counts as itself, even when its target is missing. The clean-up
// tests need this to tell a kept link from a kept target.
bool exists_as_entry(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Writes one record entry by hand, as a process with this id and start time would have.
void write_entry(const std::filesystem::path& record, long pid, const std::string& start,
                 const std::filesystem::path& partial) {
  // Each byte becomes two lowercase digits, high half first, so '/' (0x2f) gives "2f". A space or
  // line break in a path therefore can't split the entry. The loop variable is unsigned because a
  // negative char would index outside kHex.
  std::string hex;
  static constexpr char kHex[] = "0123456789abcdef";
  for (const unsigned char c : partial.string()) {
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 0xF]);
  }
  std::filesystem::create_directories(record.parent_path());
  // Appending keeps the entries already there, including that of a writer still open. The stream
  // is a temporary, so the line is flushed and closed before the function returns.
  std::ofstream(record, std::ios::app) << pid << ' ' << start << ' ' << hex << '\n';
}

// A pid that no process has now: a child that has already been reaped.
long dead_pid() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream buffers the child copied from the test process, which
  // would otherwise run or print twice.
  if (child == 0) ::_exit(0);
  // Until it is waited for, an exited child still occupies its pid as a zombie.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(PartialFileName, MatchesOnlyWriterPartialNames) {
  EXPECT_EQ(partial_file_name(kId), std::string(".quoma-backup-") + kId + ".partial");
  EXPECT_TRUE(is_partial_file_name(partial_file_name(kId)));
  // Each name breaks the pattern in one place: an empty id, a slash or a dot inside the id, no
  // leading dot, text after the suffix, or only one of the two ends.
  for (const char* name : {".quoma-backup-.partial", ".quoma-backup-a/b.partial",
                           ".quoma-backup-a.b.partial", "quoma-backup-a.partial",
                           ".quoma-backup-a.partial~", "notes.txt", ".quoma-backup-", ".partial"}) {
    EXPECT_FALSE(is_partial_file_name(name)) << name;
  }
}

TEST(PartialRecord, ListsAWriterWhileItIsOpenAndPrivately) {
  TempFolder tmp;
  PartialRecord record(tmp / "state" / "open-backups");
  {
    // The writer lives inside the variant, so the end of this block destroys it without a commit.
    auto created = BackupWriter::create(tmp / "a.quomabackup", kId, system_file_ops(), &record);
    ASSERT_TRUE(std::holds_alternative<BackupWriter>(created));
    struct stat st {};
    ASSERT_EQ(::stat(record.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(read_file(record.file()).find(std::to_string(::getpid()) + " "), std::string::npos);
  }
  // Aborted (destroyed): the entry goes with the file.
  EXPECT_FALSE(exists_as_entry(record.file()));

  auto created = BackupWriter::create(tmp / "b.quomabackup", kId, system_file_ops(), &record);
  // The entry has to follow the writer through this move, since the commit below is made on the
  // new object. If create failed, std::get throws and the test fails.
  BackupWriter writer = std::get<BackupWriter>(std::move(created));
  // write_chunk and commit return something that tests true on failure, hence ASSERT_FALSE for
  // success.
  ASSERT_FALSE(writer.write_chunk(bytes_of("content")));
  ASSERT_FALSE(writer.commit());
  EXPECT_FALSE(exists_as_entry(record.file()));
  EXPECT_EQ(read_file(tmp / "b.quomabackup"), "content");
}

TEST(PartialRecord, AFailedCreateLeavesNoEntry) {
  TempFolder tmp;
  PartialRecord record(tmp / "state" / "open-backups");
  // The partial name comes from the id alone, so this file occupies the name the writer needs,
  // although the target differs. The failed create must neither overwrite nor delete it.
  write_file(tmp / partial_file_name(kId), "someone else's");
  auto created = BackupWriter::create(tmp / "a.quomabackup", kId, system_file_ops(), &record);
  EXPECT_TRUE(std::holds_alternative<BackupIoError>(created));
  EXPECT_FALSE(exists_as_entry(record.file()));
  EXPECT_EQ(read_file(tmp / partial_file_name(kId)), "someone else's");
}

// A process killed in the middle of a backup: the next start deletes its partial file and clears
// the record, and the file the user chose keeps its old content.
TEST(PartialRecord, TheNextStartDeletesWhatAKilledWriterLeft) {
  TempFolder tmp;
  const auto record_file = tmp / "state" / "open-backups";
  write_file(tmp / "chosen.quomabackup", "the previous backup");
  // The pipe holds the parent back until the child has written a chunk, so the kill lands while
  // the partial file is open.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PartialRecord record(record_file);
    auto created =
        BackupWriter::create(tmp / "chosen.quomabackup", kId, system_file_ops(), &record);
    auto* writer = std::get_if<BackupWriter>(&created);
    const bool ok = writer != nullptr && !writer->write_chunk(bytes_of(std::string(4096, 'x')));
    const char byte = ok ? '1' : '0';
    [[maybe_unused]] const auto sent = ::write(ready[1], &byte, 1);
    // The child must never leave this block: returning would destroy the writer, which removes the
    // partial file, and would run the rest of the test a second time. The loop is there because
    // pause returns after a handled signal.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  // The parent's own write end is closed by now, so if the child dies early the read returns 0
  // instead of blocking for good.
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(byte, '1');
  ::kill(child, SIGKILL);
  // SIGKILL can't be caught, so no destructor runs in the child. It is reaped before the clean-up
  // because a zombie would still hold the pid named in the record.
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  const auto partial = tmp / partial_file_name(kId);
  ASSERT_TRUE(exists_as_entry(partial)) << "the crash should have left the partial file";
  // A fresh object knows only what the file holds, as a newly started process would.
  PartialRecord next_start(record_file);
  next_start.clean_up_stale();
  EXPECT_FALSE(exists_as_entry(partial));
  EXPECT_FALSE(exists_as_entry(record_file));
  EXPECT_EQ(read_file(tmp / "chosen.quomabackup"), "the previous backup");
  EXPECT_EQ(testing::entry_count(tmp.path()), 2u);  // the chosen file and the state folder
}

// A kill while the record is being rewritten leaves its temporary file; the next start's clean-up
// removes it, and nothing else that only looks alike.
TEST(PartialRecord, TheNextStartDeletesTheTemporaryFileOfAKilledRewrite) {
  TempFolder tmp;
  const auto record_file = tmp / "state" / "open-backups";
  std::filesystem::create_directories(tmp / "state");
  // The partial file named here is never created, so the clean-up also has to cope with an entry
  // whose file is already gone.
  write_entry(record_file, dead_pid(), "1", tmp / partial_file_name("stale"));
  const auto left = tmp / "state" / ("open-backups." + std::to_string(dead_pid()) + ".tmp");
  write_file(left, "half a record");
  // Same beginning and ending as a temporary file of the record, but with "notes" where the pid
  // belongs, so it stays.
  write_file(tmp / "state" / "open-backups.notes.tmp", "keep");
  write_file(tmp / "target", "link target");
  // Here the name does fit, with 7 as the pid, but the entry is a symbolic link. Both the link and
  // its target must survive.
  std::filesystem::create_symlink(tmp / "target", tmp / "state" / "open-backups.7.tmp");

  PartialRecord(record_file).clean_up_stale();

  EXPECT_FALSE(exists_as_entry(left));
  EXPECT_EQ(read_file(tmp / "state" / "open-backups.notes.tmp"), "keep");
  EXPECT_TRUE(exists_as_entry(tmp / "state" / "open-backups.7.tmp"));
  EXPECT_EQ(read_file(tmp / "target"), "link target");
}

TEST(PartialRecord, CleanUpKeepsLiveWritersAndDeletesOnlyPartialFiles) {
  TempFolder tmp;
  PartialRecord record(tmp / "state" / "open-backups");
  auto created = BackupWriter::create(tmp / "live.quomabackup", kId, system_file_ops(), &record);
  ASSERT_TRUE(std::holds_alternative<BackupWriter>(created));

  const long gone = dead_pid();
  const auto stale = tmp / partial_file_name("stale");
  write_file(stale, "left by a crash");
  write_entry(record.file(), gone, "1", stale);
  // Entries that name something else must never cost a file.
  write_file(tmp / "notes.txt", "keep");
  // The pid is dead, as for the stale file, so only the file's name can protect it.
  write_entry(record.file(), gone, "1", tmp / "notes.txt");
  write_file(tmp / "target", "link target");
  const auto link = tmp / partial_file_name("link");
  std::filesystem::create_symlink(tmp / "target", link);
  // The name is right this time, and being a link is what protects it.
  write_entry(record.file(), gone, "1", link);
  std::filesystem::create_directory(tmp / "real");
  write_file(tmp / "real" / partial_file_name("via-link"), "behind a linked folder");
  std::filesystem::create_directory_symlink(tmp / "real", tmp / "linked");
  // The last part of this path is an ordinary file with a fitting name, but the folder before it
  // is a link.
  write_entry(record.file(), gone, "1", tmp / "linked" / partial_file_name("via-link"));
  // This process, but from an earlier life of its id: another start time.
  const auto reused = tmp / partial_file_name("reused");
  write_file(reused, "left by a crash");
  // The pid is alive, so the start time alone marks this entry as stale.
  write_entry(record.file(), ::getpid(), "0", reused);

  record.clean_up_stale();

  EXPECT_FALSE(exists_as_entry(stale));
  EXPECT_FALSE(exists_as_entry(reused));
  EXPECT_EQ(read_file(tmp / "notes.txt"), "keep");
  EXPECT_TRUE(exists_as_entry(link));
  EXPECT_EQ(read_file(tmp / "target"), "link target");
  EXPECT_EQ(read_file(tmp / "real" / partial_file_name("via-link")), "behind a linked folder");
  const auto live = tmp / partial_file_name(kId);
  EXPECT_TRUE(exists_as_entry(live));
  const std::string remaining = read_file(record.file());
  // Six entries went in and one is left: those whose files were spared are dropped too, and only
  // the live writer's stays.
  EXPECT_EQ(std::count(remaining.begin(), remaining.end(), '\n'), 1) << remaining;
  EXPECT_EQ(remaining.rfind(std::to_string(::getpid()) + " ", 0), 0u) << remaining;
}

}  // namespace
}  // namespace quoma::backups
