/*
 * Lets reminder tests run without files or a message bus. The store and the notifier record calls
 * in public fields, and other public fields make later calls fail. Tests set those fields directly
 * between calls, while the tested code goes through the two interfaces and a callable clock.
 */
#pragma once

// In-memory stand-ins for the toast store and the notification server, and a settable clock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/platform/desktop_notifier.hpp"
#include "src/reminders/toast_store.hpp"

namespace quoma::reminders::testing {

class MemoryToastStore final : public ToastStore {
 public:
  bool openable() override { return !unavailable; }
  LoadResult load() override {
    // Counted before the faults, so a test can prove that a call never got as far as loading. If
    // both faults are set, unavailable wins.
    ++loads;
    if (unavailable) return StoreFault::unavailable;
    if (unreadable) return StoreFault::unreadable;
    return state;
  }
  std::optional<StoreFault> save(const ToastState& next) override {
    // saves counts successful saves only, so setting fail_saves_after to the current saves makes
    // the next one fail, and saves + 1 lets one more through. A failed save leaves state as it
    // was.
    if (fail_saves_after >= 0 && saves >= fail_saves_after) return StoreFault::write_failed;
    ++saves;
    state = next;
    return std::nullopt;
  }

  ToastState state;
  bool unavailable = false;
  bool unreadable = false;
  int fail_saves_after = -1;  // the number of saves that succeed before every further one fails
  int saves = 0;
  int loads = 0;
};

struct ShownCall {
  std::string summary;
  std::string body;
  bool default_action;
  std::vector<platform::NotificationAction> buttons;
};

class FakeNotifier final : public platform::Notifier {
 public:
  platform::ServerPresence presence() override { return server_presence; }
  std::optional<platform::ShownNotification> notify(
      const std::string& summary, const std::string& body, bool default_action,
      const std::vector<platform::NotificationAction>& buttons = {}) override {
    // Recorded even if the call is then refused; a refused call uses up no id.
    shown.push_back({summary, body, default_action, buttons});
    if (refuse_notify) return std::nullopt;
    return platform::ShownNotification{server, next_id++};
  }
  bool shows_buttons() override { return buttons_shown; }
  platform::CloseOutcome close(const platform::ShownNotification& notification) override {
    closed.push_back(notification);
    // The count includes the call just recorded: with close_failures_after = 1 the first close
    // tests 1 > 1 and succeeds, the second tests 2 > 1 and fails.
    return closed.size() > static_cast<std::size_t>(close_failures_after)
               ? platform::CloseOutcome::failed
               : platform::CloseOutcome::closed;
  }
  void set_handlers(ActionHandler action, ClosedHandler closed_handler) override {
    // Kept so that a test can play the server and fire the events itself.
    on_action = std::move(action);
    on_closed = std::move(closed_handler);
  }

  platform::ServerPresence server_presence = platform::ServerPresence::present;
  std::string server = ":1.7";
  std::uint32_t next_id = 1;
  bool refuse_notify = false;
  bool buttons_shown = true;
  int close_failures_after = 1 << 30;  // closes that succeed before each further one fails
  std::vector<ShownCall> shown;
  std::vector<platform::ShownNotification> closed;
  ActionHandler on_action;
  ClosedHandler on_closed;
};

// A wall clock the test sets; nullopt reads as a clock before the epoch.
struct FakeClock {
  std::optional<std::int64_t> now = 1'700'000'000'000;
  std::optional<std::int64_t> operator()() const { return now; }
};

}  // namespace quoma::reminders::testing
