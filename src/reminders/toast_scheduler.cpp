#include "src/reminders/toast_scheduler.hpp"

#include <time.h>

#include <algorithm>
#include <iostream>

namespace quoma::reminders {

std::optional<std::int64_t> system_wall_clock_ms() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return std::nullopt;
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

ToastScheduler::ToastScheduler(ToastStore& store, platform::Notifier& notifier, WallClock clock)
    : store_(store), notifier_(notifier), clock_(std::move(clock)) {}

ToastScheduler::~ToastScheduler() {
  if (timer_ != 0) g_source_remove(timer_);
}

void ToastScheduler::set_launch_handler(LaunchHandler handler) { launch_ = std::move(handler); }

void ToastScheduler::start() {
  started_ = true;
  notifier_.set_handlers(
      [this](const platform::ShownNotification& shown, const std::string& action) {
        handle_action(shown, action);
      },
      [this](const platform::ShownNotification& shown) { handle_closed(shown); });
  deliver_due();
  arm();
}

void ToastScheduler::schedule_changed() {
  if (started_) arm();
}

void ToastScheduler::arm() {
  if (timer_ != 0) {
    g_source_remove(timer_);
    timer_ = 0;
  }
  std::int64_t delay = kMaxSleepMs;
  const auto now = clock_();
  const LoadResult loaded = store_.load();
  if (now && std::holds_alternative<ToastState>(loaded)) {
    for (const auto& entry : std::get<ToastState>(loaded).scheduled) {
      delay = std::min(delay, std::max<std::int64_t>(entry.at_ms - *now, 0));
    }
  }
  timer_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay),
                              &ToastScheduler::on_timer, this, nullptr);
}

gboolean ToastScheduler::on_timer(gpointer data) {
  auto* self = static_cast<ToastScheduler*>(data);
  self->timer_ = 0;
  try {
    self->deliver_due();
    self->arm();
  } catch (...) {
    std::cerr << "[reminders] delivering the due reminders failed\n";
  }
  return G_SOURCE_REMOVE;
}

void ToastScheduler::deliver_due() {
  const auto now = clock_();
  if (!now) return;
  LoadResult loaded = store_.load();
  auto* state = std::get_if<ToastState>(&loaded);
  if (state == nullptr) return;
  std::vector<ToastEntry> due;
  std::vector<ToastEntry> later;
  for (auto& entry : state->scheduled)
    (entry.at_ms <= *now ? due : later).push_back(std::move(entry));
  if (due.empty()) return;
  std::stable_sort(due.begin(), due.end(),
                   [](const ToastEntry& a, const ToastEntry& b) { return a.at_ms < b.at_ms; });
  state->scheduled = std::move(later);
  // Leave the schedule first: a toast is delivered at most once, even if the program ends now.
  if (store_.save(*state)) return;
  for (const auto& entry : due) {
    auto shown = notifier_.notify(entry.title, "", entry.launch.has_value());
    if (!shown) {
      std::cerr << "[reminders] the notification server did not take a reminder\n";
      continue;
    }
    state->delivered.push_back({std::move(*shown), entry.launch});
  }
  if (store_.save(*state))
    std::cerr << "[reminders] the delivered reminders could not be recorded\n";
}

bool ToastScheduler::show_now(const std::string& title, const std::string& body) {
  auto shown = notifier_.notify(title, body, false);
  if (!shown) return false;
  LoadResult loaded = store_.load();
  if (auto* state = std::get_if<ToastState>(&loaded)) {
    state->delivered.push_back({std::move(*shown), std::nullopt});
    (void)store_.save(*state);
  }
  return true;
}

void ToastScheduler::handle_action(const platform::ShownNotification& shown,
                                   const std::string& action) {
  if (action != "default" || !launch_) return;
  const LoadResult loaded = store_.load();
  const auto* state = std::get_if<ToastState>(&loaded);
  if (state == nullptr) return;
  for (const auto& delivered : state->delivered) {
    if (delivered.shown.server == shown.server && delivered.shown.id == shown.id &&
        delivered.launch) {
      launch_(*delivered.launch);
      return;
    }
  }
}

void ToastScheduler::handle_closed(const platform::ShownNotification& shown) {
  LoadResult loaded = store_.load();
  auto* state = std::get_if<ToastState>(&loaded);
  if (state == nullptr) return;
  const auto gone = std::erase_if(state->delivered, [&](const DeliveredToast& d) {
    return d.shown.server == shown.server && d.shown.id == shown.id;
  });
  if (gone > 0) (void)store_.save(*state);
}

}  // namespace quoma::reminders
