/*
 * Subscribes to logind's PrepareForSleep signal and calls the handler when its boolean is false,
 * which marks the wake-up. If the bus cannot be reached, bus_ stays null, and the destructor then
 * has nothing to undo.
 */
#include "src/platform/resume_watch.hpp"

#include <iostream>

namespace quoma::platform {

ResumeWatch::ResumeWatch(std::function<void()> on_resume) : on_resume_(std::move(on_resume)) {
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  if (bus_ == nullptr) return;
  // Losing the system bus must not end the process.
  g_dbus_connection_set_exit_on_close(bus_, FALSE);
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
      "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &ResumeWatch::on_signal, this,
      nullptr);
}

ResumeWatch::~ResumeWatch() {
  if (bus_ == nullptr) return;
  // The connection is shared within the process and can outlive this object, so the subscription,
  // which holds a raw `this`, must go first.
  g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_object_unref(bus_);
}

void ResumeWatch::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar*, GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean going_to_sleep = TRUE;
  g_variant_get(parameters, "(b)", &going_to_sleep);
  if (going_to_sleep) return;
  auto* self = static_cast<ResumeWatch*>(data);
  // An exception must not unwind through GLib's C frames.
  try {
    if (self->on_resume_) self->on_resume_();
  } catch (...) {
    std::cerr << "[resume] the resume handler failed\n";
  }
}

}  // namespace quoma::platform
