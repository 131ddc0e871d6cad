#include "src/backups/backup_writer.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace quoma::backups {
namespace {

bool is_existing_directory(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The last component of a path, or nothing when it ends in a separator, "." or "..".
std::optional<std::filesystem::path> file_name_of(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

BackupIoError os_error() { return BackupIoError{errno, {}}; }

}  // namespace

std::string BackupIoError::describe() const {
  if (!message.empty()) return std::string(message);
  return std::strerror(os_error);
}

std::variant<BackupWriter, BackupIoError> BackupWriter::create(const std::filesystem::path& chosen,
                                                               std::string_view writer_id,
                                                               FileOps& ops,
                                                               PartialRecord* record) {
  const bool directory = is_existing_directory(chosen);
  if (!is_valid_writer_id(writer_id) || directory) return BackupIoError{0, kInvalidDestination};
  if (!chosen.has_parent_path() || chosen.parent_path() == chosen) {
    return BackupIoError{0, kInvalidDestination};
  }
  const std::unique_ptr<char, decltype(&std::free)> canonical(
      ::realpath(chosen.parent_path().c_str(), nullptr), &std::free);
  if (!canonical) return os_error();
  const std::filesystem::path folder(canonical.get());
  const auto name = file_name_of(chosen);
  if (!name) return BackupIoError{0, kInvalidName};
  std::filesystem::path partial = folder / partial_file_name(writer_id);
  // Listed before it exists, so that no crash can leave the file unlisted.
  if (record != nullptr) record->add(partial);
  const int fd = ops.create_new(partial.string());
  if (fd < 0) {
    const BackupIoError error = os_error();
    if (record != nullptr) record->remove(partial);
    return error;
  }
  return BackupWriter(fd, std::move(partial), folder / *name, ops, record);
}

BackupWriter::BackupWriter(int fd, std::filesystem::path partial, std::filesystem::path final_path,
                           FileOps& ops, PartialRecord* record)
    : fd_(fd),
      partial_path_(std::move(partial)),
      final_path_(std::move(final_path)),
      ops_(&ops),
      record_(record),
      recorded_(record != nullptr ? partial_path_ : std::filesystem::path()) {}

BackupWriter::BackupWriter(BackupWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      partial_path_(std::exchange(other.partial_path_, {})),
      final_path_(std::move(other.final_path_)),
      written_(other.written_),
      ops_(other.ops_),
      record_(other.record_),
      recorded_(std::exchange(other.recorded_, {})) {}

BackupWriter& BackupWriter::operator=(BackupWriter&& other) noexcept {
  if (this != &other) {
    destroy();
    fd_ = std::exchange(other.fd_, -1);
    partial_path_ = std::exchange(other.partial_path_, {});
    final_path_ = std::move(other.final_path_);
    written_ = other.written_;
    ops_ = other.ops_;
    record_ = other.record_;
    recorded_ = std::exchange(other.recorded_, {});
  }
  return *this;
}

BackupWriter::~BackupWriter() { destroy(); }

void BackupWriter::destroy() noexcept {
  if (fd_ >= 0) ops_->close(std::exchange(fd_, -1));
  if (!partial_path_.empty()) {
    ops_->remove(partial_path_.string());
    partial_path_.clear();
  }
  if (!recorded_.empty()) {
    try {
      record_->remove(recorded_);
    } catch (...) {
      // An entry left behind names a file that is gone; the next start drops it.
    }
    recorded_.clear();
  }
}

std::optional<BackupIoError> BackupWriter::write_chunk(std::span<const std::byte> bytes) {
  if (bytes.size() > kMaxBackupBytes || written_ > kMaxBackupBytes - bytes.size()) {
    return BackupIoError{0, kTooLarge};
  }
  if (fd_ < 0) return BackupIoError{0, kWriterClosed};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ops_->write_at(fd_, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(written_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error();
    }
    if (n == 0) return BackupIoError{EIO, {}};
    done += static_cast<std::size_t>(n);
  }
  // The device takes the piece while the next one comes, instead of all at the commit.
  // (A size of zero would mean the whole rest of the file.)
  if (done > 0) ops_->start_writeback(fd_, static_cast<off_t>(written_), static_cast<off_t>(done));
  written_ += done;
  return std::nullopt;
}

std::optional<BackupIoError> BackupWriter::commit() {
  if (fd_ < 0) return BackupIoError{0, kWriterClosed};
  const int fd = std::exchange(fd_, -1);
  std::optional<BackupIoError> result;
  if (ops_->truncate(fd, static_cast<off_t>(written_)) != 0 || ops_->sync(fd) != 0) {
    result = os_error();
  }
  ops_->close(fd);
  if (!result) {
    if (ops_->rename(partial_path_.string(), final_path_.string()) != 0) {
      result = os_error();
    } else {
      partial_path_.clear();
      ops_->sync_folder(final_path_.parent_path().string());
    }
  }
  destroy();
  return result;
}

}  // namespace quoma::backups
