#include "src/reminders/reminder_agent.hpp"

#include <glib.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "src/framework/plugins/single_instance.hpp"

namespace quoma::reminders {
namespace {

using framework::SingleInstance;

// The agent's right to deliver: the program's instance lock, free because the program is closed.
class InstanceRight final : public DeliveryRight {
 public:
  explicit InstanceRight(std::unique_ptr<SingleInstance::Hold> hold) : hold_(std::move(hold)) {}

 private:
  std::unique_ptr<SingleInstance::Hold> hold_;
};

DeliveryGate instance_gate(const std::string& folder) {
  return [folder]() -> std::unique_ptr<DeliveryRight> {
    auto hold = SingleInstance::hold_if_free(folder);
    if (!hold) return nullptr;
    return std::make_unique<InstanceRight>(std::move(hold));
  };
}

// A store that cannot drop an overdue entry is looked at again after this long, not at once.
constexpr std::int64_t kRetryMs = 1000;

}  // namespace

ReminderAgent::ReminderAgent(Parts parts)
    : parts_(std::move(parts)),
      scheduler_(parts_.store, parts_.notifier, parts_.clock, Deliverer::agent,
                 instance_gate(parts_.instance_folder)),
      timer_([this](platform::WallClockTimer::Wake) { wake(); }),
      resume_([this] { wake(); }) {
  scheduler_.set_launch_handler(parts_.launch);
  scheduler_.set_completion_handler(parts_.completed);
}

void ReminderAgent::start() {
  if (!timer_.ok()) std::cerr << "[reminder-agent] no wall-clock timer; looking every minute\n";
  scheduler_.listen();
  wake();
}

void ReminderAgent::wake() {
  if (!parts_.still_wanted()) {
    parts_.quit();
    return;
  }
  const auto now = parts_.clock();
  // At log-in the agent may start before the notification server: a reminder taken off the
  // schedule then would be lost, so it waits for the server.
  if (now && parts_.notifier.presence() != platform::ServerPresence::present) {
    timer_.arm_at(*now + ToastScheduler::kServerWaitMs);
    return;
  }
  scheduler_.deliver_due();
  if (!now) {
    // A clock before the epoch: look again once it has moved on, or when it is set.
    timer_.arm_at(ToastScheduler::kMaxSleepMs);
    return;
  }
  std::int64_t next = *now + ToastScheduler::kMaxSleepMs;
  if (SingleInstance::hold_if_free(parts_.instance_folder)) {
    if (const auto earliest = scheduler_.earliest_due())
      next = std::min(next, std::max(*earliest, *now + kRetryMs));
  } else {
    watch_program();
  }
  timer_.arm_at(next);
}

void ReminderAgent::watch_program() {
  if (watching_.exchange(true)) return;
  using Alive = std::weak_ptr<ReminderAgent*>;
  std::thread([alive = Alive(alive_), folder = parts_.instance_folder] {
    SingleInstance::wait_until_free(folder);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          if (const auto agent = static_cast<Alive*>(data)->lock()) {
            (*agent)->watching_ = false;
            (*agent)->wake();
          }
          return G_SOURCE_REMOVE;
        },
        new Alive(alive), [](gpointer data) { delete static_cast<Alive*>(data); });
  }).detach();
}

}  // namespace quoma::reminders
