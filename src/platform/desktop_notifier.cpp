/*
 * Talks to the desktop's notification server over D-Bus: it shows and closes notifications, asks
 * what the server can do, and passes the server's signals to two handlers. Each public operation
 * starts from connection(), which joins the bus once, subscribes to the signals and keeps the
 * connection in bus_. notify() returns the server's unique bus name with the id, and close() and
 * on_signal() use the same pair, so an id is not mistaken for one of another server. Failures come
 * back as values, not exceptions, and a failed join is tried again by the next operation.
 */
#include "src/platform/desktop_notifier.hpp"

#include <memory>

#include "src/platform/glib_ptr.hpp"

namespace quoma::platform {
namespace {

constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";
// In milliseconds, for one call. presence() can make two calls and close() does too, so those may
// block for twice as long.
constexpr int kCallTimeoutMs = 5000;

// A call to the message bus itself; nullptr on any failure.
VariantPtr call_bus(GDBusConnection* bus, const char* method, GVariant* parameters,
                    const GVariantType* reply, ErrorPtr* error_out = nullptr) {
  // GDBus checks the reply against the given type and reports a mismatch as an error, so callers
  // can unpack a non-null result without checking its type again.
  GError* error = nullptr;
  GVariant* result = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      parameters, reply, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (error != nullptr) {
    if (error_out != nullptr) {
      // Ownership of the error moves to the caller here; without an error_out it is freed in the
      // other branch.
      error_out->reset(error);
    } else {
      g_error_free(error);
    }
  }
  return VariantPtr(result);
}

// Whether a failed CloseNotification still leaves the notification gone: the server answered
// (for an id it no longer shows), as opposed to the call not reaching it.
CloseOutcome outcome_of_close_error(const GError* error) {
  // Failures raised by GIO itself, such as a timeout or a closed connection, come in another error
  // domain and say nothing about the notification.
  if (error->domain != G_DBUS_ERROR) return CloseOutcome::failed;
  switch (error->code) {
    // The call is addressed to a unique name, so these codes mean that its owner left the bus, for
    // example between the owner check in close() and the call.
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      return CloseOutcome::stale;
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_TIMEOUT:
    case G_DBUS_ERROR_TIMED_OUT:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_NO_MEMORY:
    case G_DBUS_ERROR_ACCESS_DENIED:
    case G_DBUS_ERROR_LIMITS_EXCEEDED:
    case G_DBUS_ERROR_NO_SERVER:
      return CloseOutcome::failed;
    // Remaining D-Bus errors are read as an answer from the server, which means that it no longer
    // shows the id.
    default:
      return CloseOutcome::closed;
  }
}

}  // namespace

// Does not touch the bus; that waits for the first operation.
DesktopNotifier::DesktopNotifier(std::string app_name, std::string desktop_entry,
                                 std::optional<std::string> bus_address)
    : app_name_(std::move(app_name)),
      desktop_entry_(std::move(desktop_entry)),
      bus_address_(std::move(bus_address)) {}

DesktopNotifier::~DesktopNotifier() {
  if (bus_ != nullptr) {
    // Unsubscribing comes before the unref because the session connection is shared within the
    // process and may outlive this object, while the subscriptions hold a raw pointer to it.
    if (action_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, action_subscription_);
    if (closed_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, closed_subscription_);
    g_object_unref(bus_);
  }
}

// Returns a borrowed pointer that the destructor releases. After a failure bus_ stays null, so a
// later call tries again.
GDBusConnection* DesktopNotifier::connection() {
  if (bus_ != nullptr) return bus_;
  GError* error = nullptr;
  if (bus_address_) {
    // The message bus flag makes GIO register with the bus and receive a unique name, which calls
    // to named services and their signals depend on.
    bus_ = g_dbus_connection_new_for_address_sync(
        bus_address_->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
  } else {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  }
  if (error != nullptr) g_error_free(error);
  if (bus_ == nullptr) return nullptr;
  // With no sender filter, a server that replaces another is heard without subscribing again.
  // GDBus delivers signals in the thread-default main context of the subscribing thread, so
  // whichever thread first gets here decides where the handlers run.
  action_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, kServerInterface, "ActionInvoked", kServerPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &DesktopNotifier::on_signal, this, nullptr);
  closed_subscription_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, kServerInterface, "NotificationClosed", kServerPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &DesktopNotifier::on_signal, this, nullptr);
  return bus_;
}

// Gives the unique name behind the well-known one, such as :1.42. The lookup fails when nobody
// owns the name, which becomes nullopt.
std::optional<std::string> DesktopNotifier::owner(GDBusConnection* bus) {
  VariantPtr reply =
      call_bus(bus, "GetNameOwner", g_variant_new("(s)", kServerName), G_VARIANT_TYPE("(s)"));
  if (!reply) return std::nullopt;
  const gchar* name = nullptr;
  // The & in the format borrows the string from the reply, so it is copied before the reply is
  // freed.
  g_variant_get(reply.get(), "(&s)", &name);
  return std::string(name);
}

ServerPresence DesktopNotifier::presence() {
  GDBusConnection* bus = connection();
  if (bus == nullptr) return ServerPresence::no_bus;
  // Asking the bus rather than the server avoids starting a server just to learn whether there is
  // one.
  VariantPtr owned =
      call_bus(bus, "NameHasOwner", g_variant_new("(s)", kServerName), G_VARIANT_TYPE("(b)"));
  if (!owned) return ServerPresence::no_bus;
  gboolean has_owner = FALSE;
  g_variant_get(owned.get(), "(b)", &has_owner);
  if (has_owner) return ServerPresence::present;
  // No server runs now, but one that the bus can start on demand also counts as present, since a
  // later Notify call would start it.
  VariantPtr activatable = call_bus(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
  if (!activatable) return ServerPresence::absent;
  // This format allocates the array but borrows its strings from the variant. Hence the plain free
  // of the array, and the variant must outlive the loop.
  g_autofree const gchar** names = nullptr;
  g_variant_get(activatable.get(), "(^a&s)", &names);
  for (const gchar** name = names; name != nullptr && *name != nullptr; ++name) {
    if (g_strcmp0(*name, kServerName) == 0) return ServerPresence::present;
  }
  return ServerPresence::absent;
}

// Unlike presence(), this calls the server itself and may make the bus start it. A failed call
// reads as no buttons.
bool DesktopNotifier::shows_buttons() {
  GDBusConnection* bus = connection();
  if (bus == nullptr) return false;
  GError* raw = nullptr;
  VariantPtr reply(g_dbus_connection_call_sync(
      bus, kServerName, kServerPath, kServerInterface, "GetCapabilities", nullptr,
      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
  ErrorPtr error(raw);
  if (!reply) return false;
  g_autofree const gchar** capabilities = nullptr;
  g_variant_get(reply.get(), "(^a&s)", &capabilities);
  for (const gchar** name = capabilities; name != nullptr && *name != nullptr; ++name) {
    if (g_strcmp0(*name, "actions") == 0) return true;
  }
  return false;
}

std::optional<ShownNotification> DesktopNotifier::notify(
    const std::string& summary, const std::string& body, bool default_action,
    const std::vector<NotificationAction>& buttons) {
  GDBusConnection* bus = connection();
  if (bus == nullptr) return std::nullopt;
  // Actions travel as one flat list of alternating keys and labels. A default action plus a button
  // with key snooze and label Later gives default, an empty label, snooze, Later.
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (default_action) {
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "");
  }
  for (const auto& button : buttons) {
    g_variant_builder_add(&actions, "s", button.key.c_str());
    g_variant_builder_add(&actions, "s", button.label.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string(desktop_entry_.c_str()));
  // Sent as a raw message because the sender of the reply is needed, and the simpler call function
  // returns just the body.
  ObjectPtr<GDBusMessage> call(
      g_dbus_message_new_method_call(kServerName, kServerPath, kServerInterface, "Notify"));
  // The 0 asks for a new notification instead of replacing one, the empty text names no icon, and
  // -1 leaves the expiry to the server. Building the tuple consumes both builders, and the message
  // takes over the tuple.
  g_dbus_message_set_body(
      call.get(), g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, "", summary.c_str(),
                                body.c_str(), &actions, &hints, -1));
  GError* error = nullptr;
  ObjectPtr<GDBusMessage> reply(g_dbus_connection_send_message_with_reply_sync(
      bus, call.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr, &error));
  if (error != nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  // At this level an error reply from the server arrives as an ordinary message without setting
  // error, so its type must be checked.
  if (g_dbus_message_get_message_type(reply.get()) != G_DBUS_MESSAGE_TYPE_METHOD_RETURN)
    return std::nullopt;
  // Body and sender are borrowed from the reply. GDBus has not checked the body's type here, so
  // that is done before unpacking.
  GVariant* values = g_dbus_message_get_body(reply.get());
  const gchar* sender = g_dbus_message_get_sender(reply.get());
  if (values == nullptr || sender == nullptr ||
      !g_variant_is_of_type(values, G_VARIANT_TYPE("(u)"))) {
    return std::nullopt;
  }
  ShownNotification shown;
  shown.server = sender;
  g_variant_get(values, "(u)", &shown.id);
  return shown;
}

CloseOutcome DesktopNotifier::close(const ShownNotification& shown) {
  GDBusConnection* bus = connection();
  if (bus == nullptr) return CloseOutcome::failed;
  const std::optional<std::string> current = owner(bus);
  // Ids belong to one server. If :1.42 showed id 7 and :1.57 now owns the name, its id 7 may be a
  // different notification and must not be closed.
  if (!current || *current != shown.server) return CloseOutcome::stale;
  GError* raw = nullptr;
  // Addressing the unique name keeps the id from reaching a successor that takes over the
  // well-known name after the check above.
  VariantPtr reply(
      g_dbus_connection_call_sync(bus, shown.server.c_str(), kServerPath, kServerInterface,
                                  "CloseNotification", g_variant_new("(u)", shown.id), nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
  ErrorPtr error(raw);
  return error ? outcome_of_close_error(error.get()) : CloseOutcome::closed;
}

void DesktopNotifier::set_handlers(ActionHandler on_action, ClosedHandler on_closed) {
  // Handlers are stored before joining so that they are in place when signals start to arrive.
  // Joining here also matters to a caller that has shown nothing yet.
  on_action_ = std::move(on_action);
  on_closed_ = std::move(on_closed);
  connection();
}

// Static because GDBus takes a plain function; data is the object given at subscription. A signal
// with an unexpected name or parameter type is ignored.
void DesktopNotifier::on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<DesktopNotifier*>(data);
  try {
    if (sender == nullptr) return;
    ShownNotification shown;
    shown.server = sender;
    if (g_strcmp0(signal, "ActionInvoked") == 0 &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &shown.id, &action);
      if (self->on_action_) self->on_action_(shown, action);
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &shown.id, &reason);
      // The close reason is unpacked but not passed on, so handlers cannot tell an expired
      // notification from a dismissed one.
      if (self->on_closed_) self->on_closed_(shown);
    }
  } catch (...) {
    // A failing handler must not unwind into GDBus.
  }
}

}  // namespace quoma::platform
