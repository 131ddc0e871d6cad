/*
 * Wraps POSIX file calls so that a failure comes back as a value: an errno number from the copying
 * helpers, a text from write_file_atomically. copy_new_file and write_whole_file keep descriptors
 * in an owner that closes them on early returns, and finish with a checked close, since some file
 * systems report a failed write only then. write_file_atomically closes its descriptor by hand and
 * unlinks its temporary file on each failure after creating it.
 */
#include "src/platform/file_ops.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace quoma::platform {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports the close's own failure.
  int close_checked() {
    int fd = fd_;
    // Forgetting the number first keeps the destructor from closing it again, when it may already
    // belong to another open file.
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// write may take fewer bytes than asked, so the loop advances by what was taken: of 10 bytes with
// 4 written, 6 remain for the next round.
int write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int copy_contents(int in, int out) {
  for (;;) {
    // Null offsets make the call advance both descriptors' own positions, so each round goes on
    // where the last stopped, and so does the fallback below if the kernel copy ends midway.
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return 0;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
    // The file system cannot copy in the kernel: fall back to a plain read/write loop.
    char buffer[1 << 16];
    for (;;) {
      ssize_t got = ::read(in, buffer, sizeof buffer);
      if (got == 0) return 0;
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (int err = write_all(out, buffer, static_cast<size_t>(got))) return err;
    }
  }
}

}  // namespace

int stat_no_follow(const std::string& path, struct stat& out) {
  return ::lstat(path.c_str(), &out) == 0 ? 0 : errno;
}

int stat_follow(const std::string& path, struct stat& out) {
  return ::stat(path.c_str(), &out) == 0 ? 0 : errno;
}

// ENOTDIR counts too: it is what "a/b" gives when "a" is a plain file.
bool is_not_found(int error) { return error == ENOENT || error == ENOTDIR; }

int make_private_dir(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno;
}

int make_private_dirs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  auto slash = path.find_last_of('/');
  // With only "/a" present, "/a/b/c" first makes "/a/b" through the recursion, then itself. A
  // slash at position 0 ends the climb, since the root needs no creating.
  if (slash != std::string::npos && slash > 0) {
    if (int err = make_private_dirs(path.substr(0, slash))) return err;
  }
  int err = make_private_dir(path);
  return err == EEXIST ? 0 : err;
}

int list_dir(const std::string& path, const std::function<int(const std::string&)>& visit) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  if (!dir) return errno;
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart;
    // `visit` may have changed it, so it is cleared before each read.
    errno = 0;
    dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) return errno;
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (int result = visit(name)) return result;
  }
}

int copy_new_file(const std::string& from, const std::string& to) {
  // O_NONBLOCK lets opening a FIFO return without a writer, so that the type check below can
  // reject it.
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in.valid()) return errno;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  FileDescriptor out(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return errno;
  if (int err = copy_contents(in.get(), out.get())) return err;
  // The copy stays 0600 until it is filled, and fchmod is not subject to the umask. The mask drops
  // the file type: 0100644 becomes 0644.
  if (::fchmod(out.get(), st.st_mode & 07777) != 0) return errno;
  return out.close_checked();
}

int write_whole_file(const std::string& path, const std::string& content) {
  FileDescriptor out(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return errno;
  if (int err = write_all(out.get(), content.data(), content.size())) return err;
  return out.close_checked();
}

int rename_no_replace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                          : errno;
}

namespace {

std::string errno_text(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

std::optional<std::string> write_file_atomically(const std::filesystem::path& path,
                                                 const std::string& content) {
  const std::string folder = path.parent_path().string();
  if (int error = make_private_dirs(folder)) return errno_text("cannot create the folder", error);
  // The name stays in the target's folder because rename cannot cross file systems. The process id
  // keeps two processes apart, but calls for one path within a process must not overlap.
  const std::string temporary = path.string() + ".tmp-" + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno_text("cannot create the temporary file", errno);
  std::size_t written = 0;
  while (written < content.size()) {
    ssize_t n = write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close and unlink can overwrite errno.
      const int error = errno;
      close(fd);
      unlink(temporary.c_str());
      return errno_text("cannot write the temporary file", error);
    }
    written += static_cast<std::size_t>(n);
  }
  // The descriptor is closed whether or not the flush succeeded.
  const int flushed = fsync(fd) == 0 ? 0 : errno;
  const int closed = close(fd) == 0 ? 0 : errno;
  if (flushed != 0 || closed != 0) {
    const int error = flushed != 0 ? flushed : closed;
    unlink(temporary.c_str());
    return errno_text("cannot flush the temporary file", error);
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return errno_text("cannot replace the file", error);
  }
  // Flushing the folder makes the rename itself durable. Its result is ignored, as the new content
  // is already in place.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return std::nullopt;
}

}  // namespace quoma::platform
