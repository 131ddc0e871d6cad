#pragma once

// Stands in for logind on a test bus: owns org.freedesktop.login1 and emits PrepareForSleep.

#include <gio/gio.h>

#include <string>

namespace quoma::testing {

class FakeLogind {
 public:
  explicit FakeLogind(const std::string& bus_address);  // returns once the name is owned
  ~FakeLogind();
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  bool owns_name() const { return owned_; }
  // PrepareForSleep(true) before a suspend, PrepareForSleep(false) after the resume.
  void prepare_for_sleep(bool going_to_sleep);

 private:
  GDBusConnection* connection_ = nullptr;
  bool owned_ = false;
};

}  // namespace quoma::testing
