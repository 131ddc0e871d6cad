/*
 * Decides by a file lock whether this process becomes the running instance or passes its start to
 * the one that holds the lock. The winner binds a Unix socket, and serve() attaches it to the GLib
 * main context. Each accepted peer then moves from the user check through buffered reads and
 * decoding to the handler, the acknowledgement and the close. A later process connects, sends one
 * length-prefixed JSON message and waits for that acknowledgement. The lock guards the socket
 * path, so the path is replaced or removed only while the lock is held.
 */
#include "src/framework/plugins/single_instance.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

namespace quoma::framework {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes of the big-endian length that precedes each message.
constexpr std::size_t kHeaderSize = 4;
// A start carries a command line; anything larger is not one.
constexpr std::uint32_t kMaxMessage = 1u << 20;
// Sent after the handler has run. The waiting side does not compare the value; any byte ends its
// wait.
constexpr char kAck = 0x06;
constexpr auto kRetryPause = std::chrono::milliseconds(50);

// Reads errno, so it must run before any other call that could change it, such as the close() on
// an error path.
std::string system_error(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Returns the reason for failure, or nullopt when the folder is usable.
std::optional<std::string> prepare_private_folder(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return system_error("cannot create the instance folder");
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
  // test below.
  if (lstat(folder.c_str(), &st) != 0) return system_error("cannot inspect the instance folder");
  if (!S_ISDIR(st.st_mode)) return "the instance folder is not a directory";
  if (st.st_uid != getuid()) return "the instance folder belongs to another user";
  // Creating the folder leaves the mode of an existing one alone, so group and other bits are
  // removed here: 0755 & 077 is 055, which leads to a chmod to 0700.
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    return system_error("cannot restrict the instance folder");
  }
  return std::nullopt;
}

bool fill_address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The size must leave room for the terminating zero; with Linux's 108-byte sun_path, 107
  // characters fit and 108 do not.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Returns a connected, blocking socket that the caller must close, or -1 for any failure. claim()
// takes -1 to mean that nobody is listening yet and tries again.
int connect_to(const std::string& path) {
  sockaddr_un address;
  if (!fill_address(path, address)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error return instead of a SIGPIPE that would end the process.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the length with the highest byte first: a message of 300 bytes begins with 00 00 01 2c,
// which read_from turns back into 1 * 256 + 44 = 300.
std::string frame(const std::string& message) {
  const auto size = static_cast<std::uint32_t>(message.size());
  std::string out;
  out.reserve(kHeaderSize + message.size());
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((size >> shift) & 0xff));
  out += message;
  return out;
}

// Waits until the running instance acknowledges, closes the connection, or `wait` has passed.
void await_ack(int fd, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    // The remaining time is computed anew on each pass, so interrupted calls do not lengthen the
    // total wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    char byte = 0;
    ssize_t n = read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

// Takes ownership of fd and closes it on both paths. Only the sending direction is shut down
// first, because the acknowledgement still has to come back on the same socket.
void hand_over(int fd, const SecondStart& start, std::chrono::milliseconds ack_wait) {
  if (send_all(fd, frame(encode_second_start(start)))) {
    shutdown(fd, SHUT_WR);
    await_ack(fd, ack_wait);
  }
  close(fd);
}

// Call only while holding the exclusive lock: the unlink below would otherwise take the path away
// from a live instance. Returns -1 with the reason in `error` on failure.
int listen_on(const std::string& path, std::string& error) {
  sockaddr_un address;
  if (!fill_address(path, address)) {
    error = "the instance socket path is too long";
    return -1;
  }
  // A socket left behind by an instance that was killed is still on disk; nobody serves it.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = system_error("cannot remove the old instance socket");
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = system_error("cannot create the instance socket");
    return -1;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(fd, 16) != 0) {
    error = system_error("cannot listen on the instance socket");
    close(fd);
    return -1;
  }
  return fd;
}

// The instance lock of `folder`, opened (and the folder made private) for a lock call; -1 on
// failure.
int open_lock(const std::string& folder) {
  if (prepare_private_folder(folder)) return -1;
  const std::string lock_path = folder + "/instance.lock";
  // O_CLOEXEC keeps the descriptor, and the lock tied to it, from passing to programs this process
  // executes. O_NOFOLLOW refuses a symbolic link as the lock file.
  return open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

// Closing the descriptor releases the lock.
SingleInstance::Hold::~Hold() { close(fd_); }

std::unique_ptr<SingleInstance::Hold> SingleInstance::hold_if_free(const std::string& folder) {
  const int fd = open_lock(folder);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<Hold>(fd);
}

bool SingleInstance::wait_until_free(const std::string& folder) {
  const int fd = open_lock(folder);
  if (fd < 0) return false;
  int locked = -1;
  do {
    // A shared request blocks while an instance holds the exclusive lock, yet several waiters can
    // be granted it together.
    locked = flock(fd, LOCK_SH);
  } while (locked != 0 && errno == EINTR);
  close(fd);  // releases the shared lock at once
  return locked == 0;
}

std::string encode_second_start(const SecondStart& start) {
  nlohmann::json message = {{"args", start.args}, {"cwd", start.cwd}};
  // The replace handler matters because arguments can be arbitrary bytes, and dump() would
  // otherwise throw on invalid UTF-8.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<SecondStart> decode_second_start(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so is rejected on the next line.
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  auto args = message.find("args");
  auto cwd = message.find("cwd");
  if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) {
    return std::nullopt;
  }
  SecondStart start;
  for (const auto& arg : *args) {
    if (!arg.is_string()) return std::nullopt;
    start.args.push_back(arg.get<std::string>());
  }
  start.cwd = cwd->get<std::string>();
  return start;
}

std::optional<uid_t> read_peer_uid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof(credentials)) {
    return std::nullopt;
  }
  return credentials.uid;
}

// State of one accepted peer, keyed by its descriptor in connections_. The buffer gathers header
// and message across reads, and a source id of 0 means there is no source left to remove.
struct SingleInstance::Connection {
  std::string buffer;
  unsigned read_source = 0;
  unsigned timeout_source = 0;
};

std::string SingleInstance::default_folder(std::string_view identifier) {
  return std::string(g_get_user_runtime_dir()) + "/" + std::string(identifier);
}

SingleInstance::Claim SingleInstance::claim(const Options& options, const SecondStart& own_start) {
  // open_lock() prepares the folder too but reports only -1; doing it here first keeps the exact
  // reason for the caller.
  if (auto problem = prepare_private_folder(options.folder)) return Failure{*problem};
  const std::string socket_path = options.folder + "/instance.sock";
  int lock_fd = open_lock(options.folder);
  if (lock_fd < 0) return Failure{system_error("cannot open the instance lock")};

  const auto deadline = Clock::now() + options.connect_window;
  // Each pass tries the lock before the socket, so if the holder exits during the wait, this
  // process becomes the running instance itself.
  for (;;) {
    if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      std::string error;
      int listen_fd = listen_on(socket_path, error);
      if (listen_fd < 0) {
        close(lock_fd);
        return Failure{error};
      }
      // The constructor is private, so make_unique cannot be used. The new object takes over both
      // descriptors.
      return std::unique_ptr<SingleInstance>(
          new SingleInstance(options, lock_fd, listen_fd, socket_path));
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      // The message is built before close(), which could change errno.
      Failure failure{system_error("cannot lock the instance lock")};
      close(lock_fd);
      return failure;
    }
    // The lock is held: a running instance exists, or one is starting and has not bound yet.
    int fd = connect_to(socket_path);
    if (fd >= 0) {
      close(lock_fd);
      hand_over(fd, own_start, options.ack_wait);
      return HandedOver{};
    }
    // Checked after the connection attempt, so even a zero window gets one try. With the default
    // 5000 ms and 50 ms pauses, there are about 100 attempts at most.
    if (Clock::now() >= deadline) {
      close(lock_fd);
      return HandedOver{};
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

SingleInstance::SingleInstance(Options options, int lock_fd, int listen_fd, std::string socket_path)
    : options_(std::move(options)),
      lock_fd_(lock_fd),
      listen_fd_(listen_fd),
      socket_path_(std::move(socket_path)) {}

// The lock is released last. If it went before the unlink, a new instance could bind the same path
// and then lose its socket file to this one.
SingleInstance::~SingleInstance() {
  while (!connections_.empty()) drop(connections_.begin()->first);
  if (listen_source_ != 0) g_source_remove(listen_source_);
  close(listen_fd_);
  unlink(socket_path_.c_str());
  close(lock_fd_);
}

// Calling this again only replaces the handler; the listening source is attached once. The source
// holds a plain pointer to this object, and the destructor removes it.
void SingleInstance::serve(Handler handler) {
  handler_ = std::move(handler);
  if (listen_source_ != 0) return;
  listen_source_ = g_unix_fd_add(
      listen_fd_, G_IO_IN,
      [](gint, GIOCondition, gpointer self) -> gboolean {
        try {
          static_cast<SingleInstance*>(self)->accept_pending();
        } catch (...) {
          // Nothing may cross the GLib frame; the peer sees its connection closed.
        }
        return G_SOURCE_CONTINUE;
      },
      this);
}

// Accepts until the non-blocking socket has nobody waiting, so one wake-up can take in several
// peers. The user check comes before any byte of a peer is read.
void SingleInstance::accept_pending() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const auto peer = options_.peer_uid(fd);
    if (!peer || *peer != getuid()) {
      std::fputs("[single-instance] refused a start from another user\n", stderr);
      close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    // Context for the timeout callback, which needs the descriptor as well as the instance. The
    // timeout source owns it and frees it through its destroy callback, whether the timeout fires
    // or drop() removes it.
    struct Target {
      SingleInstance* self;
      int fd;
    };
    auto on_readable = [](gint fd, GIOCondition, gpointer self) -> gboolean {
      try {
        static_cast<SingleInstance*>(self)->read_from(fd);
      } catch (...) {
        static_cast<SingleInstance*>(self)->drop(fd);
      }
      // read_from and drop remove the source themselves once the connection is done.
      return G_SOURCE_CONTINUE;
    };
    connection->read_source = g_unix_fd_add(
        fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, this);
    auto* target = new Target{this, fd};
    connection->timeout_source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(options_.read_wait.count()),
        [](gpointer data) -> gboolean {
          auto* t = static_cast<Target*>(data);
          auto it = t->self->connections_.find(t->fd);
          if (it != t->self->connections_.end()) {
            // Clearing the id keeps drop() from removing the source that is being dispatched right
            // now.
            it->second->timeout_source = 0;  // this source ends by returning REMOVE
            t->self->drop(t->fd);
          }
          return G_SOURCE_REMOVE;
        },
        target, [](gpointer data) { delete static_cast<Target*>(data); });
    connections_[fd] = std::move(connection);
  }
}

// Collects bytes until one whole message is buffered, then passes it to finish(). Leaving the loop
// by break means the peer ended early, a read failed or the message is invalid; the connection is
// then closed without an acknowledgement.
void SingleInstance::read_from(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  std::string& buffer = it->second->buffer;
  std::array<char, 4096> chunk{};
  for (;;) {
    ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    // Nothing more to read for now: the partial message stays in the buffer until the source fires
    // again or the timeout drops the connection.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) break;  // the peer stopped sending
    buffer.append(chunk.data(), static_cast<std::size_t>(n));
    if (buffer.size() >= kHeaderSize) {
      std::uint32_t size = 0;
      for (std::size_t i = 0; i < kHeaderSize; ++i)
        size = (size << 8) | static_cast<unsigned char>(buffer[i]);
      // Tested as soon as the header is complete, so an announced length over the limit ends the
      // connection before its body is collected.
      if (size > kMaxMessage) break;
      if (buffer.size() >= kHeaderSize + size) {
        auto start = decode_second_start(std::string_view(buffer).substr(kHeaderSize, size));
        if (!start) break;
        finish(fd, std::move(*start));
        return;
      }
    }
  }
  drop(fd);
}

// Expects fd to be in connections_, as read_from has just found it there. The handler runs before
// the acknowledgement, so the later process stays alive until its start has been handled.
void SingleInstance::finish(int fd, SecondStart start) {
  auto it = connections_.find(fd);
  // Removed before the handler runs, so that further input on this socket cannot lead back into
  // read_from for the same message.
  g_source_remove(it->second->read_source);
  it->second->read_source = 0;
  if (handler_) {
    try {
      handler_(std::move(start));
    } catch (...) {
      // The start is handled as far as the handler got; the later process still ends.
    }
  }
  int flags = fcntl(fd, F_GETFL);
  // Back to blocking mode, so the single byte waits for buffer space instead of failing at once.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const char ack = kAck;
  if (send(fd, &ack, 1, MSG_NOSIGNAL) < 0) {
    // The later process gave up waiting; it ends either way.
  }
  drop(fd);
}

// The one place where a connection ends. An unknown descriptor is ignored, so a repeated call does
// no harm. The entry is erased before the close because the system may then give the same number
// to a new connection.
void SingleInstance::drop(int fd) {
  auto it = connections_.find(fd);
  if (it == connections_.end()) return;
  if (it->second->read_source != 0) g_source_remove(it->second->read_source);
  if (it->second->timeout_source != 0) g_source_remove(it->second->timeout_source);
  connections_.erase(it);
  close(fd);
}

}  // namespace quoma::framework
