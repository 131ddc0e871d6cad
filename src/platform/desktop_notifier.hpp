#pragma once

// Desktop notifications over the session bus (org.freedesktop.Notifications), shared by the
// reminder toasts and the page's notification operations.

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quoma::platform {

// One notification a server has shown: the server's unique bus name and its notification id.
// The id is only meaningful to that server: unique names are never reused on a bus.
struct ShownNotification {
  std::string server;
  std::uint32_t id = 0;
};

enum class ServerPresence { present, absent, no_bus };

// A button of a notification: the key the server reports back in ActionInvoked, and its label.
struct NotificationAction {
  std::string key;
  std::string label;
};

enum class CloseOutcome {
  closed,  // closed now, or already gone on the server that showed it
  stale,   // the server that showed it is no longer on the bus
  failed,  // the bus call could not be made
};

class Notifier {
 public:
  using ActionHandler = std::function<void(const ShownNotification&, const std::string& action)>;
  using ClosedHandler = std::function<void(const ShownNotification&)>;

  virtual ~Notifier() = default;
  // Whether a notification server is owned or activatable on the session bus.
  virtual ServerPresence presence() = 0;
  // Shows one notification; with `default_action` it offers the "default" action (a click), and
  // `buttons` as buttons of their own.
  virtual std::optional<ShownNotification> notify(
      const std::string& summary, const std::string& body, bool default_action,
      const std::vector<NotificationAction>& buttons = {}) = 0;
  // Whether the server shows buttons (its capabilities name "actions").
  virtual bool shows_buttons() = 0;
  virtual CloseOutcome close(const ShownNotification& shown) = 0;
  // Called on the main thread for the server's ActionInvoked and NotificationClosed signals.
  virtual void set_handlers(ActionHandler on_action, ClosedHandler on_closed) = 0;
};

// The notifier of the user's session bus. The bus is joined on first use, from the main thread;
// the signals are delivered through the main context. Every call is synchronous.
class DesktopNotifier final : public Notifier {
 public:
  // `app_name` is sent as the application name, `desktop_entry` as the desktop-entry hint. With
  // `bus_address` the notifier joins that bus instead of the session bus.
  DesktopNotifier(std::string app_name, std::string desktop_entry,
                  std::optional<std::string> bus_address = std::nullopt);
  ~DesktopNotifier() override;
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  ServerPresence presence() override;
  std::optional<ShownNotification> notify(
      const std::string& summary, const std::string& body, bool default_action,
      const std::vector<NotificationAction>& buttons = {}) override;
  bool shows_buttons() override;
  CloseOutcome close(const ShownNotification& shown) override;
  void set_handlers(ActionHandler on_action, ClosedHandler on_closed) override;

 private:
  GDBusConnection* connection();
  std::optional<std::string> owner(GDBusConnection* bus);
  static void on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar* signal, GVariant* parameters, gpointer self);

  std::string app_name_;
  std::string desktop_entry_;
  std::optional<std::string> bus_address_;
  GDBusConnection* bus_ = nullptr;
  guint action_subscription_ = 0;
  guint closed_subscription_ = 0;
  ActionHandler on_action_;
  ClosedHandler on_closed_;
};

}  // namespace quoma::platform
