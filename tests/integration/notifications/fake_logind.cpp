/*
 * Joins a given bus as the login service and broadcasts its sleep signal. A failed connection or
 * name request does not throw but leaves owns_name() false, so check that before emitting.
 */
#include "tests/integration/notifications/fake_logind.hpp"

namespace quoma::testing {

FakeLogind::FakeLogind(const std::string& bus_address) {
  // Opens a connection of its own instead of GLib's shared one. The message bus flag makes it
  // register with the bus, which it must do before it can ask for a name.
  connection_ = g_dbus_connection_new_for_address_sync(
      bus_address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (connection_ == nullptr) return;
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.freedesktop.login1", 4u /* do not queue */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply == nullptr) return;
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // If another connection has the name already, the answer is 3 and owned_ stays false.
  owned_ = answer == 1;  // the primary owner
}

FakeLogind::~FakeLogind() {
  if (connection_ != nullptr) g_object_unref(connection_);
}

void FakeLogind::prepare_for_sleep(bool going_to_sleep) {
  // Needs a connection. The null destination makes this a broadcast to whoever subscribed.
  g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "PrepareForSleep",
                                g_variant_new("(b)", going_to_sleep), nullptr);
  // Waits until the signal has been written out, so that it does not linger in the send queue.
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

}  // namespace quoma::testing
