#include "src/backups/backup_writer.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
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

// Flushes one file to the device on a thread of its own, one flush at a time, as often as it is
// asked; asks that come while a flush runs make one more. The system reports a write it lost to
// one flush of the file only, so the first failure is kept for the commit, whose own flush may
// then succeed.
class BackupWriter::FlushAhead {
 public:
  FlushAhead(FileOps& ops, int fd) : ops_(ops), fd_(fd), thread_([this] { serve(); }) {}
  FlushAhead(const FlushAhead&) = delete;
  FlushAhead& operator=(const FlushAhead&) = delete;
  ~FlushAhead() { stop(); }

  void ask() {
    {
      const std::lock_guard lock(mutex_);
      asked_ = true;
    }
    wake_.notify_one();
  }

  // Waits for the flush that runs, if any, and ends the thread: the system's error number of the
  // first flush that failed, or 0.
  int stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    return error_;
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return asked_ || stopping_; });
      if (stopping_) return;
      asked_ = false;
      lock.unlock();
      const int result = ops_.sync_data(fd_);
      const int error = result == 0 ? 0 : errno != 0 ? errno : EIO;
      lock.lock();
      if (error_ == 0) error_ = error;
    }
  }

  FileOps& ops_;
  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool asked_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::thread thread_;  // last: it starts once the rest is made
};

std::string BackupIoError::describe() const {
  if (!message.empty()) return std::string(message);
  return std::strerror(os_error);
}

std::variant<BackupWriter, BackupIoError> BackupWriter::create(const std::filesystem::path& chosen,
                                                               std::string_view writer_id,
                                                               FileOps& ops, PartialRecord* record,
                                                               std::uint64_t flush_step) {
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
  return BackupWriter(fd, std::move(partial), folder / *name, ops, record, flush_step);
}

BackupWriter::BackupWriter(int fd, std::filesystem::path partial, std::filesystem::path final_path,
                           FileOps& ops, PartialRecord* record, std::uint64_t flush_step)
    : fd_(fd),
      partial_path_(std::move(partial)),
      final_path_(std::move(final_path)),
      ops_(&ops),
      record_(record),
      recorded_(record != nullptr ? partial_path_ : std::filesystem::path()),
      flush_step_(flush_step) {}

BackupWriter::BackupWriter(BackupWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      partial_path_(std::exchange(other.partial_path_, {})),
      final_path_(std::move(other.final_path_)),
      written_(other.written_),
      ops_(other.ops_),
      record_(other.record_),
      recorded_(std::exchange(other.recorded_, {})),
      flush_step_(other.flush_step_),
      unflushed_(other.unflushed_),
      flush_(std::move(other.flush_)) {}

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
    flush_step_ = other.flush_step_;
    unflushed_ = other.unflushed_;
    flush_ = std::move(other.flush_);
  }
  return *this;
}

BackupWriter::~BackupWriter() { destroy(); }

void BackupWriter::destroy() noexcept {
  flush_.reset();  // before the file it flushes is closed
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
  flush_ahead(done);
  return std::nullopt;
}

void BackupWriter::flush_ahead(std::size_t written) noexcept {
  unflushed_ += written;
  if (unflushed_ < flush_step_) return;
  unflushed_ = 0;
  try {
    if (!flush_) flush_ = std::make_unique<FlushAhead>(*ops_, fd_);
    flush_->ask();
  } catch (...) {
    // No thread to flush on: the commit's flush does it all.
  }
}

std::optional<BackupIoError> BackupWriter::commit() {
  if (fd_ < 0) return BackupIoError{0, kWriterClosed};
  const int fd = std::exchange(fd_, -1);
  std::optional<BackupIoError> result;
  if (flush_) {
    if (const int error = flush_->stop(); error != 0) result = BackupIoError{error, {}};
    flush_.reset();
  }
  if (!result && (ops_->truncate(fd, static_cast<off_t>(written_)) != 0 || ops_->sync(fd) != 0)) {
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
