/*
 * Passes each call to the matching Linux system call and returns its result. The folder flush is
 * the exception: it opens, flushes and closes a descriptor of its own. Nothing is retried here, so
 * an interrupted write reaches the caller as -1 with EINTR.
 */
#include "src/backups/file_ops.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace quoma::backups {

int FileOps::create_new(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

ssize_t FileOps::write_at(int fd, const std::byte* data, size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}

int FileOps::truncate(int fd, off_t size) { return ::ftruncate(fd, size); }

int FileOps::sync(int fd) { return ::fsync(fd); }

int FileOps::sync_data(int fd) { return ::fdatasync(fd); }

// This writes no file metadata and does not flush the disk's own cache, so the data is durable
// only after a later sync.
int FileOps::start_writeback(int fd, off_t offset, off_t size) {
  return ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
}

int FileOps::close(int fd) { return ::close(fd); }

int FileOps::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int FileOps::remove(const std::string& path) { return ::unlink(path.c_str()); }

int FileOps::sync_folder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = ::fsync(fd);
  ::close(fd);
  return result;
}

FileOps& system_file_ops() {
  static FileOps ops;
  return ops;
}

}  // namespace quoma::backups
