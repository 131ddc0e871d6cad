#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "src/backups/file_ops.hpp"
#include "src/backups/partial_record.hpp"

namespace quoma::backups {

// Largest backup the host writes: 528 MiB.
inline constexpr std::uint64_t kMaxBackupBytes = 0x21000000;

// An input/output failure of the writer: the system's error number, or one of the fixed texts
// below when the writer itself refused. Commands reduce it to an error code; it never reaches the
// page.
struct BackupIoError {
  int os_error = 0;
  std::string_view message;

  std::string describe() const;
};

// Bytes written after which the writer has the device make everything so far durable, on a thread
// of its own while the writes go on. A disk's cache flush takes about as long as the bytes since
// the last one took to write, so flushing as the backup comes leaves the commit's flush little to
// do, instead of all of it after the last piece.
inline constexpr std::uint64_t kFlushStepBytes = 32 << 20;

inline constexpr std::string_view kInvalidDestination = "invalid backup destination";
inline constexpr std::string_view kInvalidName = "invalid backup name";
inline constexpr std::string_view kTooLarge = "backup too large";
inline constexpr std::string_view kWriterClosed = "writer closed";

// One open backup: a partial file in the chosen folder that becomes the chosen file on commit.
// Destroying a writer closes its file and deletes the partial file, ignoring errors. With a
// record, the partial file is listed there while the writer lives, so that a crash does not leave
// it behind for ever. Each `flush_step` bytes written start a flush of the file to the device
// off the writing thread; a flush that fails fails the commit.
class BackupWriter {
 public:
  static std::variant<BackupWriter, BackupIoError> create(
      const std::filesystem::path& chosen, std::string_view writer_id,
      FileOps& ops = system_file_ops(), PartialRecord* record = nullptr,
      std::uint64_t flush_step = kFlushStepBytes);

  BackupWriter(BackupWriter&& other) noexcept;
  BackupWriter& operator=(BackupWriter&& other) noexcept;
  BackupWriter(const BackupWriter&) = delete;
  BackupWriter& operator=(const BackupWriter&) = delete;
  ~BackupWriter();

  // Writes the bytes after everything written so far and starts them on their way to the device.
  // A failed write leaves `written` unchanged, and the next write starts at the same offset, over
  // whatever the failed one left.
  std::optional<BackupIoError> write_chunk(std::span<const std::byte> bytes);

  // Waits for a flush still running, cuts the file to what was written, flushes it to the device,
  // closes it and renames it onto the chosen name. The partial file is gone afterwards whatever
  // the outcome.
  std::optional<BackupIoError> commit();

  const std::filesystem::path& partial_path() const { return partial_path_; }
  const std::filesystem::path& final_path() const { return final_path_; }
  std::uint64_t written() const { return written_; }

 private:
  class FlushAhead;

  BackupWriter(int fd, std::filesystem::path partial, std::filesystem::path final_path,
               FileOps& ops, PartialRecord* record, std::uint64_t flush_step);
  void destroy() noexcept;
  void flush_ahead(std::size_t written) noexcept;

  int fd_ = -1;
  std::filesystem::path partial_path_;
  std::filesystem::path final_path_;
  std::uint64_t written_ = 0;
  FileOps* ops_;
  PartialRecord* record_ = nullptr;
  std::filesystem::path recorded_;  // the partial path as listed in the record, until unlisted
  std::uint64_t flush_step_ = kFlushStepBytes;
  std::uint64_t unflushed_ = 0;  // written since the last flush was asked for
  // Started at the first step; it ends before the file is closed.
  std::unique_ptr<FlushAhead> flush_;
};

}  // namespace quoma::backups
