#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace quoma::backups {

// The system calls a backup file goes through, behind one seam so that tests can make any of them
// fail. Every call follows the POSIX convention: -1 (or a negative count) with errno set on
// failure.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // Creates a new file for writing only, mode 0600; an existing entry of that name, a link
  // included, makes it fail.
  virtual int create_new(const std::string& path);
  virtual ssize_t write_at(int fd, const std::byte* data, size_t size, off_t offset);
  virtual int truncate(int fd, off_t size);
  virtual int sync(int fd);
  // Flushes the file's data written so far to the device, with what reading it back needs; may
  // run on another thread while writes go on.
  virtual int sync_data(int fd);
  // Starts writing a range of the file to the device without waiting for it, so that the last
  // sync has little left to do; the result is only advisory.
  virtual int start_writeback(int fd, off_t offset, off_t size);
  virtual int close(int fd);
  virtual int rename(const std::string& from, const std::string& to);
  virtual int remove(const std::string& path);
  // Flushes a folder's entries (after a rename into it); the result is only advisory.
  virtual int sync_folder(const std::string& path);
};

// The real system calls, shared by every writer of the process.
FileOps& system_file_ops();

}  // namespace quoma::backups
