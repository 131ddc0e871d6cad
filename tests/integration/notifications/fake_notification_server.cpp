/*
 * Plays the desktop's notification server on the session bus from a thread with its own main
 * context. The constructor starts run() and waits until it has reported success or failure; from
 * then on GDBus calls on_method on that thread while tests read the records from theirs. mutex_
 * guards the records and the start-up handshake. The destructor asks the loop to quit and joins
 * the thread.
 */
#include "tests/integration/notifications/fake_notification_server.hpp"

#include <stdexcept>

namespace quoma::testing {
namespace {

// GDBus checks incoming calls against these signatures before on_method sees them, so the format
// strings there must agree with this text.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)xml";

}  // namespace

FakeNotificationServer::FakeNotificationServer() {
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  // The predicate covers the case in which run() has set ready_ before this thread begins to wait.
  ready_cv_.wait(lock, [this] { return ready_; });
  if (connection_ == nullptr)
    throw std::runtime_error("the fake notification server could not join the bus");
}

FakeNotificationServer::~FakeNotificationServer() {
  if (loop_ != nullptr) {
    // The quit runs as a source inside the server's own loop. Called directly from here it could
    // come before g_main_loop_run and be lost.
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
  }
  thread_.join();
}

void FakeNotificationServer::run() {
  context_ = g_main_context_new();
  // GDBus delivers calls to the context that is the thread's default when the object is
  // registered, so this must come first.
  g_main_context_push_thread_default(context_);
  GError* error = nullptr;
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  GDBusConnection* connection =
      address == nullptr
          ? nullptr
          : g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
  g_clear_error(&error);
  if (connection != nullptr) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        &FakeNotificationServer::on_method, nullptr, nullptr, {}};
    // The object is registered before the name is requested, so a client that sees the name finds
    // it ready to answer.
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
    // The registration keeps its own reference to the interface description.
    g_dbus_node_info_unref(node);
    // Flag 4 means do not queue: if the name is taken, the request fails at once and does not wait
    // for its turn.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    guint32 granted = 0;
    if (reply != nullptr) {
      g_variant_get(reply, "(u)", &granted);
      g_variant_unref(reply);
    }
    // Only 1, primary owner, will do; any other outcome is handled like a failed connection.
    if (granted != 1) {
      g_object_unref(connection);
      connection = nullptr;
    }
  }
  // Set before ready_ is published under the mutex, so the constructing thread sees it after its
  // wait. A null loop also tells the destructor that there is nothing to quit.
  loop_ = connection != nullptr ? g_main_loop_new(context_, FALSE) : nullptr;
  {
    std::lock_guard lock(mutex_);
    connection_ = connection;
    if (connection != nullptr) unique_name_ = g_dbus_connection_get_unique_name(connection);
    ready_ = true;
  }
  ready_cv_.notify_all();
  if (loop_ != nullptr) {
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    // Closing makes the bus release the name now, even if something else still holds a reference
    // to the connection.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

void FakeNotificationServer::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar* method, GVariant* parameters,
                                       GDBusMethodInvocation* invocation, gpointer data) {
  // This is the `this` that run() passed at registration. Each branch below answers the invocation
  // exactly once, as the reply call takes ownership of it.
  auto* self = static_cast<FakeNotificationServer*>(data);
  if (g_strcmp0(method, "Notify") == 0) {
    NotifyCall call;
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    gint32 timeout = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    // The "&s" strings are borrowed from `parameters` and are copied into `call` below. The
    // iterator and the hints are owned here and must be released.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                  &actions, &hints, &timeout);
    call.app_name = app;
    call.summary = summary;
    call.body = body;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) call.actions.emplace_back(action);
    g_variant_iter_free(actions);
    const gchar* entry = nullptr;
    // The hint is optional: if it is absent or not a string, desktop_entry stays empty.
    if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) call.desktop_entry = entry;
    g_variant_unref(hints);
    {
      std::lock_guard lock(self->mutex_);
      // Ids count up from 100, so the first notification gets 100 and the second 101. The call is
      // recorded before the reply is sent, so a client whose Notify has returned will find it in
      // notified().
      call.id = self->next_id_++;
      self->notified_.push_back(call);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", call.id));
  } else if (g_strcmp0(method, "CloseNotification") == 0) {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    {
      std::lock_guard lock(self->mutex_);
      self->closed_.push_back(id);
    }
    // Reason 3 means closed by a CloseNotification call. The signal goes out before the reply.
    g_dbus_connection_emit_signal(g_dbus_method_invocation_get_connection(invocation), nullptr,
                                  "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                  "NotificationClosed", g_variant_new("(uu)", id, 3u), nullptr);
    // Null stands for an empty result, as the method has no out arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (g_strcmp0(method, "GetCapabilities") == 0) {
    // Announcing "actions" tells clients that buttons can be shown.
    const gchar* caps[] = {"body", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else {
    // Only GetServerInformation is left, since the introspection data admits no fifth method. The
    // values are name, vendor, version and specification version.
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "fake", "quoma", "1", "1.2"));
  }
}

std::vector<NotifyCall> FakeNotificationServer::notified() const {
  // Returns a copy made under the lock, because the server thread may append at the same time.
  std::lock_guard lock(mutex_);
  return notified_;
}

std::vector<std::uint32_t> FakeNotificationServer::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void FakeNotificationServer::invoke_action(std::uint32_t id, const std::string& action) {
  // Emitted from the caller's thread. The id is not checked against the recorded calls, so a test
  // can also send one that was never issued.
  g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", "ActionInvoked",
                                g_variant_new("(us)", id, action.c_str()), nullptr);
}

}  // namespace quoma::testing
