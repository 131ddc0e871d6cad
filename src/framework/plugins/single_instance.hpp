#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quoma::framework {

// What a second start of the program hands to the running instance: its argument list (program
// path first) and its working directory.
struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;

  bool operator==(const SecondStart&) const = default;
};

// The hand-over message: a JSON object {"args":[…],"cwd":"…"}. Invalid UTF-8 is replaced by
// U+FFFD, so any argument list can be sent.
std::string encode_second_start(const SecondStart& start);
// nullopt unless `text` is such an object with only strings in "args" and a string "cwd".
std::optional<SecondStart> decode_second_start(std::string_view text);

// The user id of the process at the other end of a connected Unix socket (SO_PEERCRED), or
// nullopt when the kernel does not tell.
std::optional<uid_t> read_peer_uid(int fd);

// Keeps one running instance per user. The first process takes an exclusive lock on
// "instance.lock" in a private folder and serves "instance.sock" next to it; a later process finds
// the lock taken, sends its start over the socket and waits until the running instance has handled
// it. Only peers of the same user are listened to.
//
//   auto claim = SingleInstance::claim(options, {argv_as_vector, cwd});
//   if (std::holds_alternative<SingleInstance::HandedOver>(claim)) exit(0);
//   auto& primary = std::get<std::unique_ptr<SingleInstance>>(claim);
//   primary->serve([](SecondStart s) { ... on the main thread ... });
class SingleInstance {
 public:
  using PeerUid = std::function<std::optional<uid_t>(int fd)>;
  using Handler = std::function<void(SecondStart)>;

  struct Options {
    // The folder of the lock and the socket; created with mode 0700 when missing.
    std::string folder;
    // How long a later process keeps trying to reach a running instance that is still starting.
    std::chrono::milliseconds connect_window{5000};
    // How long a later process waits for the running instance to finish handling its start.
    std::chrono::milliseconds ack_wait{10000};
    // How long the running instance waits for a connected peer to send its whole message.
    std::chrono::milliseconds read_wait{10000};
    // How the running instance learns the user of a peer; replaced in tests.
    PeerUid peer_uid = read_peer_uid;
  };

  // This process handed its start to the running instance (or gave up trying); it should end.
  struct HandedOver {};
  // The claim could not be made or kept (the folder, the lock or the socket failed).
  struct Failure {
    std::string message;
  };
  using Claim = std::variant<std::unique_ptr<SingleInstance>, HandedOver, Failure>;

  // "<runtime dir>/<identifier>", with the runtime dir of the user ($XDG_RUNTIME_DIR).
  static std::string default_folder(std::string_view identifier);

  // Becomes the running instance, or hands `own_start` over to the one that runs.
  static Claim claim(const Options& options, const SecondStart& own_start);

  // The instance lock taken by a process that only needs no instance to run meanwhile (the
  // reminder agent). It serves no socket: a program that starts while it is held retries as it
  // does for an instance that is still starting, so it should be held for moments only.
  class Hold {
   public:
    explicit Hold(int fd) : fd_(fd) {}
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    int fd_;
  };
  // The lock in `folder` when no instance holds it, else nullptr.
  static std::unique_ptr<Hold> hold_if_free(const std::string& folder);
  // Blocks until no instance holds the lock in `folder`, and answers true then; false when the
  // lock cannot be opened.
  static bool wait_until_free(const std::string& folder);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Starts listening on the default GLib main context. `handler` runs on that context's thread,
  // once per accepted second start, before the later process is told that it may end.
  void serve(Handler handler);

 private:
  struct Connection;

  SingleInstance(Options options, int lock_fd, int listen_fd, std::string socket_path);
  void accept_pending();
  void read_from(int fd);
  void drop(int fd);
  void finish(int fd, SecondStart start);

  Options options_;
  int lock_fd_;
  int listen_fd_;
  std::string socket_path_;
  unsigned listen_source_ = 0;
  Handler handler_;
  std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace quoma::framework
