#pragma once

// A notification server for tests: owns org.freedesktop.Notifications on the session bus from a
// thread of its own (so that the code under test may call it synchronously from the main thread),
// records every Notify and CloseNotification, and emits ActionInvoked on request.

#include <gio/gio.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quoma::testing {

struct NotifyCall {
  std::string app_name;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
  std::string desktop_entry;
  std::uint32_t id = 0;
};

class FakeNotificationServer {
 public:
  FakeNotificationServer();  // returns once the name is owned
  ~FakeNotificationServer();
  FakeNotificationServer(const FakeNotificationServer&) = delete;
  FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

  std::vector<NotifyCall> notified() const;
  std::vector<std::uint32_t> closed() const;
  const std::string& unique_name() const { return unique_name_; }
  void invoke_action(std::uint32_t id, const std::string& action);

 private:
  void run();
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);

  mutable std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  std::vector<NotifyCall> notified_;
  std::vector<std::uint32_t> closed_;
  std::uint32_t next_id_ = 100;
  std::string unique_name_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
};

// Runs the main context until `done` holds or `timeout_ms` has passed; answers `done()`.
template <class Predicate>
bool pump_until(Predicate done, int timeout_ms = 5000) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
  while (!done() && g_get_monotonic_time() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return done();
}

}  // namespace quoma::testing
