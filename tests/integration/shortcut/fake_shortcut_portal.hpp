#pragma once

// The desktop portal's GlobalShortcuts interface for tests: owns org.freedesktop.portal.Desktop on
// the session bus from a thread of its own, answers CreateSession and BindShortcuts through
// Response signals on their Request objects as the portal does, records the shortcuts bound, and
// emits Activated and Deactivated on request.

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quoma::testing {

struct BoundShortcut {
  std::string session;
  std::string id;
  std::string description;
  std::string preferred_trigger;
};

class FakeShortcutPortal {
 public:
  // `bind_response` is the response code BindShortcuts answers (0 bound, 1 declined by the user).
  explicit FakeShortcutPortal(guint32 bind_response = 0);  // returns once the name is owned
  ~FakeShortcutPortal();
  FakeShortcutPortal(const FakeShortcutPortal&) = delete;
  FakeShortcutPortal& operator=(const FakeShortcutPortal&) = delete;

  std::vector<BoundShortcut> bound() const;
  std::vector<std::string> sessions() const;
  // Emits Activated (pressed) or Deactivated for `id` of `session`.
  void signal(const std::string& session, const std::string& id, bool pressed);

 private:
  void run();
  static void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* property, GError**, gpointer);

  guint32 bind_response_;
  mutable std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  std::vector<BoundShortcut> bound_;
  std::vector<std::string> sessions_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
};

}  // namespace quoma::testing
