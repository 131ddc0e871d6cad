/*
 * Plays the desktop portal on a private bus connection served by its own thread. The constructor
 * starts run() and blocks until the object is exported and the name request answered; run() then
 * turns a main loop that feeds on_method and on_property. on_method stores sessions and shortcuts
 * under mutex_, returns a request path, then emits Response on that path. Tests read copies
 * through bound() and sessions(), and push key events with signal() from their own thread.
 */
#include "tests/integration/shortcut/fake_shortcut_portal.hpp"

namespace quoma::testing {
namespace {

// GDBus checks incoming calls against this description before dispatching them, so on_method sees
// just these two methods, with arguments of exactly these types.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

constexpr const char* kPath = "/org/freedesktop/portal/desktop";

// Turns a unique bus name into a path element: ":1.42" becomes "1_42", as neither ':' nor '.' may
// stand in an object path.
std::string escaped_sender(const gchar* sender) {
  std::string out(sender[0] == ':' ? sender + 1 : sender);
  for (char& c : out) {
    if (c == '.') c = '_';
  }
  return out;
}

// The "&s" format borrows the text from `options`, and the returned string copies it. A missing
// key, or a value that is not a string, gives "".
std::string text_option(GVariant* options, const char* key) {
  const gchar* value = nullptr;
  return g_variant_lookup(options, key, "&s", &value) ? value : "";
}

}  // namespace

// The wait tests ready_ before it sleeps, so a notification sent before the wait begins is not
// lost.
FakeShortcutPortal::FakeShortcutPortal(guint32 bind_response) : bind_response_(bind_response) {
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  ready_cv_.wait(lock, [this] { return ready_; });
}

// The join comes before the members are destroyed, because run() and the callbacks use them until
// the loop has returned.
FakeShortcutPortal::~FakeShortcutPortal() {
  if (loop_ != nullptr) g_main_loop_quit(loop_);
  if (thread_.joinable()) thread_.join();
}

void FakeShortcutPortal::run() {
  context_ = g_main_context_new();
  // GDBus delivers an object's calls in the context that was thread-default at registration.
  // Without this push they would go to the default context, which the tests turn themselves.
  g_main_context_push_thread_default(context_);
  loop_ = g_main_loop_new(context_, FALSE);
  connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // A connection of its own, so that its signals come from its own unique name.
  const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  g_object_unref(connection_);
  connection_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The setter stays null because the one property is read-only. `this` travels as user data,
  // which is how the static on_method gets back to the object.
  static const GDBusInterfaceVTable vtable = {
      &FakeShortcutPortal::on_method, &FakeShortcutPortal::on_property, nullptr, {}};
  g_dbus_connection_register_object(connection_, kPath, node->interfaces[0], &vtable, this, nullptr,
                                    nullptr);
  g_dbus_node_info_unref(node);
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
  {
    // Setting the flag under the lock also makes loop_ and connection_, written before it, visible
    // to the constructing thread.
    std::lock_guard lock(mutex_);
    ready_ = true;
  }
  ready_cv_.notify_all();
  g_main_loop_run(loop_);
  g_object_unref(connection_);
  g_main_loop_unref(loop_);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

GVariant* FakeShortcutPortal::on_property(GDBusConnection*, const gchar*, const gchar*,
                                          const gchar*, const gchar* property, GError**, gpointer) {
  if (g_strcmp0(property, "version") == 0) return g_variant_new_uint32(1);
  return nullptr;
}

// Runs on the portal thread. Both methods share the ending: reply with the request path, then send
// the results in a Response signal. `response` stays 0 for CreateSession; BindShortcuts takes
// bind_response_.
void FakeShortcutPortal::on_method(GDBusConnection* connection, const gchar* sender, const gchar*,
                                   const gchar*, const gchar* method, GVariant* parameters,
                                   GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<FakeShortcutPortal*>(data);
  GVariant* options = nullptr;
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
  guint32 response = 0;
  if (g_strcmp0(method, "CreateSession") == 0) {
    g_variant_get(parameters, "(@a{sv})", &options);
    // Sender ":1.42" with token "t1" gives /org/freedesktop/portal/desktop/session/1_42/t1.
    const std::string session = std::string(kPath) + "/session/" + escaped_sender(sender) + "/" +
                                text_option(options, "session_handle_token");
    {
      std::lock_guard lock(self->mutex_);
      self->sessions_.push_back(session);
    }
    g_variant_builder_add(&results, "{sv}", "session_handle",
                          g_variant_new_string(session.c_str()));
  } else {
    const gchar* session = nullptr;
    GVariant* shortcuts = nullptr;
    const gchar* parent = nullptr;
    // The '&' formats borrow from `parameters`; the '@' formats return new references, hence the
    // unrefs of `shortcuts` and `options` below.
    g_variant_get(parameters, "(&o@a(sa{sv})&s@a{sv})", &session, &shortcuts, &parent, &options);
    response = self->bind_response_;
    GVariantBuilder answered;
    g_variant_builder_init(&answered, G_VARIANT_TYPE("a(sa{sv})"));
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const gchar* id = nullptr;
    GVariant* properties = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
      {
        std::lock_guard lock(self->mutex_);
        // Recorded whatever the response code is, so a declined binding shows up in bound() too.
        self->bound_.push_back({session, id, text_option(properties, "description"),
                                text_option(properties, "preferred_trigger")});
      }
      g_variant_builder_add(&answered, "(s@a{sv})", id, properties);
      // Drops the reference this iteration got; the `answered` builder holds its own.
      g_variant_unref(properties);
    }
    g_variant_unref(shortcuts);
    g_variant_builder_add(&results, "{sv}", "shortcuts", g_variant_builder_end(&answered));
  }
  const std::string request = std::string(kPath) + "/request/" + escaped_sender(sender) + "/" +
                              text_option(options, "handle_token");
  g_variant_unref(options);
  // The reply goes out before the signal on the same connection, so the caller learns the request
  // path before the Response arrives.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
  g_dbus_connection_emit_signal(connection, sender, request.c_str(),
                                "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(ua{sv})", response, &results), nullptr);
}

std::vector<BoundShortcut> FakeShortcutPortal::bound() const {
  std::lock_guard lock(mutex_);
  return bound_;
}

std::vector<std::string> FakeShortcutPortal::sessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

// Called from the test's thread. The null destination broadcasts the signal, unlike Response,
// which is addressed to the caller.
void FakeShortcutPortal::signal(const std::string& session, const std::string& id, bool pressed) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_dbus_connection_emit_signal(
      connection_, nullptr, kPath, "org.freedesktop.portal.GlobalShortcuts",
      pressed ? "Activated" : "Deactivated",
      g_variant_new("(osta{sv})", session.c_str(), id.c_str(), guint64{1234}, &options), nullptr);
  // Waits until the signal is written out, so successive calls leave in call order.
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

}  // namespace quoma::testing
