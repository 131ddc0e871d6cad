#pragma once

// The end of a suspend, as logind announces it on the system bus (PrepareForSleep(false) from
// org.freedesktop.login1). Where there is no system bus or no logind nothing is ever reported.

#include <gio/gio.h>

#include <functional>

namespace quoma::platform {

class ResumeWatch {
 public:
  // `on_resume` runs on the main context after each resume.
  explicit ResumeWatch(std::function<void()> on_resume);
  ~ResumeWatch();
  ResumeWatch(const ResumeWatch&) = delete;
  ResumeWatch& operator=(const ResumeWatch&) = delete;

  // Whether the system bus was joined.
  bool listening() const { return bus_ != nullptr; }

 private:
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer self);

  std::function<void()> on_resume_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
};

}  // namespace quoma::platform
