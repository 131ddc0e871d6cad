/*
 * Delivers scheduled reminders and handles what the user does with them. A one-shot GLib timer
 * leads to deliver_due, which takes due entries off the stored schedule, shows them and records
 * them as delivered; arm then sets the next timer. Clicks and closings come back through the
 * handlers set in listen. shown_here_ remembers what this process showed, while the store also
 * knows the toasts of the other process. Store changes here are made while holding a right from
 * gate_, on a freshly loaded state.
 */
#include "src/reminders/toast_scheduler.hpp"

#include <time.h>

#include <algorithm>
#include <iostream>

#include "src/reminders/toast.hpp"

namespace quoma::reminders {
namespace {

// The id alone is not enough, since another server can give the same number to a different
// notification.
bool is_notification(const DeliveredToast& delivered, const platform::ShownNotification& shown) {
  return delivered.shown.server == shown.server && delivered.shown.id == shown.id;
}

// The key of the button that completes the reminder's item.
constexpr const char* kCompleteAction = "complete";

// The button's label in the language of the desktop session.
std::string complete_label() {
  const gchar* const* languages = g_get_language_names();
  // The first name is the preferred language, and the prefix test also matches forms with a region
  // such as "ru_RU".
  if (languages != nullptr && languages[0] != nullptr &&
      std::string_view(languages[0]).starts_with("ru"))
    return "Выполнить";
  return "Complete";
}

// Serves as the id of a completion, so a second press on the same notification gives the same key:
// server "s" and id 7 make "s/7".
std::string notification_key(const platform::ShownNotification& shown) {
  return shown.server + "/" + std::to_string(shown.id);
}

}  // namespace

std::optional<std::int64_t> system_wall_clock_ms() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return std::nullopt;
  // Cuts off parts of a millisecond: 5 s and 1,999,999 ns give 5001.
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

ToastScheduler::ToastScheduler(ToastStore& store, platform::Notifier& notifier, WallClock clock,
                               Deliverer deliverer, DeliveryGate gate)
    : store_(store),
      notifier_(notifier),
      clock_(std::move(clock)),
      deliverer_(deliverer),
      gate_(gate ? std::move(gate) : [] { return std::make_unique<DeliveryRight>(); }) {}

ToastScheduler::~ToastScheduler() {
  // The timer source holds a bare pointer to this object and must not fire after it is gone.
  if (timer_ != 0) g_source_remove(timer_);
}

void ToastScheduler::set_launch_handler(LaunchHandler handler) { launch_ = std::move(handler); }

void ToastScheduler::set_completion_handler(std::function<void()> handler) {
  completed_ = std::move(handler);
}

// The handlers are set before the first delivery, so a click on a toast shown here finds them.
// on_started_ runs last, once overdue reminders were dealt with and the timer is set.
void ToastScheduler::start() {
  started_ = true;
  listen();
  deliver_due();
  arm();
  if (on_started_) on_started_();
}

void ToastScheduler::listen() {
  notifier_.set_handlers(
      [this](const platform::ShownNotification& shown, const std::string& action) {
        handle_action(shown, action);
      },
      [this](const platform::ShownNotification& shown) { handle_closed(shown); });
}

// An unreadable store and an empty schedule both give nullopt. The entries are not assumed to be
// sorted by time.
std::optional<std::int64_t> ToastScheduler::earliest_due() {
  const LoadResult loaded = store_.load();
  const auto* state = std::get_if<ToastState>(&loaded);
  if (state == nullptr || state->scheduled.empty()) return std::nullopt;
  std::int64_t earliest = state->scheduled.front().at_ms;
  for (const auto& entry : state->scheduled) earliest = std::min(earliest, entry.at_ms);
  return earliest;
}

void ToastScheduler::schedule_changed() {
  // A change before start needs no timer, because start reads the store itself.
  if (started_) arm();
}

// Sleeps until the earliest entry but no longer than the cap. With now at 10000, an entry at 15000
// gives 5000, and one at 9000 gives 0 instead of a negative delay. GLib timeouts do not follow the
// wall clock, so the cap also limits how late a clock that was set is noticed.
void ToastScheduler::arm() {
  if (timer_ != 0) {
    g_source_remove(timer_);
    timer_ = 0;
  }
  // While a server is awaited, overdue entries stay on the schedule; computing the delay from them
  // would give 0 and make the timer fire without pause.
  std::int64_t delay = waiting_for_server_ ? kServerWaitMs : kMaxSleepMs;
  const auto now = clock_();
  const LoadResult loaded = store_.load();
  if (now && !waiting_for_server_ && std::holds_alternative<ToastState>(loaded)) {
    for (const auto& entry : std::get<ToastState>(loaded).scheduled) {
      delay = std::min(delay, std::max<std::int64_t>(entry.at_ms - *now, 0));
    }
  }
  timer_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay),
                              &ToastScheduler::on_timer, this, nullptr);
}

gboolean ToastScheduler::on_timer(gpointer data) {
  auto* self = static_cast<ToastScheduler*>(data);
  // This source ends on return, so its id is forgotten first and neither arm nor the destructor
  // tries to remove it.
  self->timer_ = 0;
  // An exception must not pass through GLib's C main loop.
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
  // Decided anew on each pass; arm reads it afterwards, so delivery has to come before arming.
  waiting_for_server_ = false;
  if (deliverer_ == Deliverer::program && unshown_ &&
      notifier_.presence() != platform::ServerPresence::present) {
    // Taken off the schedule now, a due toast would be shown nowhere: the page shows it, and it
    // stays for a notification server that comes later.
    const LoadResult loaded = store_.load();
    if (const auto* state = std::get_if<ToastState>(&loaded)) {
      // The entries are not marked, so unshown_ receives the same reminder again on each pass
      // until a server is present.
      for (const auto& entry : state->scheduled) {
        if (entry.at_ms > *now) continue;
        waiting_for_server_ = true;
        const std::string target =
            entry.launch
                ? entry.launch->substr(std::min(entry.launch->size(), kLaunchPrefix.size()))
                : std::string();
        unshown_({entry.remote_id, entry.title, entry.at_ms, target});
      }
    }
    return;
  }
  std::vector<ToastEntry> due;
  {
    // Held from the load to the save, and given up at the end of the block, before the notifier is
    // called; record asks for a new one.
    const auto right = gate_();
    if (!right) return;
    LoadResult loaded = store_.load();
    auto* state = std::get_if<ToastState>(&loaded);
    if (state == nullptr) return;
    std::vector<ToastEntry> later;
    // An entry due exactly now counts as due. The entries are moved out of a loaded copy, so
    // returning early leaves the stored schedule as it was.
    for (auto& entry : state->scheduled)
      (entry.at_ms <= *now ? due : later).push_back(std::move(entry));
    if (due.empty()) return;
    state->scheduled = std::move(later);
    // Leave the schedule first: a toast is delivered at most once, even if the process ends now.
    if (store_.save(*state)) return;
  }
  // After a long sleep several reminders can be due together; they appear oldest first, and equal
  // times keep their stored order.
  std::stable_sort(due.begin(), due.end(),
                   [](const ToastEntry& a, const ToastEntry& b) { return a.at_ms < b.at_ms; });
  std::vector<DeliveredToast> shown_now;
  std::vector<platform::NotificationAction> buttons;
  const bool any_item =
      std::any_of(due.begin(), due.end(), [](const ToastEntry& e) { return e.launch.has_value(); });
  // The notifier is asked about buttons only when some due entry has a link, as entries without
  // one get no button.
  if (any_item && notifier_.shows_buttons()) buttons.push_back({kCompleteAction, complete_label()});
  for (const auto& entry : due) {
    auto shown =
        notifier_.notify(entry.title, "", entry.launch.has_value(),
                         entry.launch ? buttons : std::vector<platform::NotificationAction>{});
    if (!shown) {
      std::cerr << "[reminders] the notification server did not take a reminder\n";
      continue;
    }
    shown_now.push_back({std::move(*shown), entry.launch, deliverer_ == Deliverer::agent});
  }
  // Kept before recording, so a click still finds its link when the store cannot be written.
  shown_here_.insert(shown_here_.end(), shown_now.begin(), shown_now.end());
  record(shown_now);
}

void ToastScheduler::record(const std::vector<DeliveredToast>& shown) {
  if (shown.empty()) return;
  // The store is read afresh: the other process may have changed the schedule meanwhile.
  const auto right = gate_();
  if (!right) return;
  LoadResult loaded = store_.load();
  auto* state = std::get_if<ToastState>(&loaded);
  if (state != nullptr) {
    state->delivered.insert(state->delivered.end(), shown.begin(), shown.end());
    // Success returns here; an unreadable store or a failed save falls through to the message.
    if (!store_.save(*state)) return;
  }
  std::cerr << "[reminders] the delivered reminders could not be recorded\n";
}

// The result tells whether the notification was shown, not whether it was recorded. Recording it
// lets a later clear of the delivered notifications close it too.
bool ToastScheduler::show_now(const std::string& title, const std::string& body) {
  auto shown = notifier_.notify(title, body, false);
  if (!shown) return false;
  const auto right = gate_();
  if (!right) return true;
  LoadResult loaded = store_.load();
  if (auto* state = std::get_if<ToastState>(&loaded)) {
    state->delivered.push_back({std::move(*shown), std::nullopt, deliverer_ == Deliverer::agent});
    (void)store_.save(*state);
  }
  return true;
}

// Decides which process opens the link when both may hear the same click. For the agent, the right
// is requested merely as a test of whether the program is closed, and is released at once.
bool ToastScheduler::answers_for(const DeliveredToast& delivered) {
  if (deliverer_ == Deliverer::program) return !delivered.by_agent;
  // The program's notifications while it does not run: nobody else is there to open the link.
  return delivered.by_agent || gate_() != nullptr;
}

std::optional<std::string> ToastScheduler::launch_of(
    const platform::ShownNotification& shown,
    const std::function<bool(const DeliveredToast&)>& answers) {
  const auto same = [&](const DeliveredToast& d) { return is_notification(d, shown); };
  const auto here = std::find_if(shown_here_.begin(), shown_here_.end(), same);
  // A toast shown by this process is settled here without asking `answers`, even if it has no
  // link. The store is consulted for those of the other process or of an earlier run.
  if (here != shown_here_.end()) return here->launch;
  const LoadResult loaded = store_.load();
  const auto* state = std::get_if<ToastState>(&loaded);
  if (state == nullptr) return std::nullopt;
  for (const auto& delivered : state->delivered) {
    if (same(delivered) && delivered.launch && answers(delivered)) return delivered.launch;
  }
  return std::nullopt;
}

void ToastScheduler::handle_action(const platform::ShownNotification& shown,
                                   const std::string& action) {
  // "default" is the action key that desktop notifications use for a click on the notification
  // itself.
  if (action == "default" && launch_) {
    if (const auto launch = launch_of(shown, [this](const auto& d) { return answers_for(d); }))
      launch_(*launch);
  } else if (action == kCompleteAction) {
    // Whoever holds the store completes: the program whenever it runs, the agent only while the
    // program does not (its gate answers nothing then), whoever showed the notification.
    if (const auto launch = launch_of(shown, [](const auto&) { return true; }))
      complete(shown, *launch);
  }
}

// Leaves the completion in the store for completions() to hand out, then runs the handler. A
// repeated press is dropped by its key and does not run the handler again.
void ToastScheduler::complete(const platform::ShownNotification& shown, const std::string& launch) {
  if (!launch.starts_with(kLaunchPrefix)) return;
  PendingCompletion completion{notification_key(shown), launch.substr(kLaunchPrefix.size())};
  {
    const auto right = gate_();
    if (!right) return;
    LoadResult loaded = store_.load();
    auto* state = std::get_if<ToastState>(&loaded);
    if (state == nullptr) {
      std::cerr << "[reminders] a completion could not be recorded: the store is unreadable\n";
      return;
    }
    const bool known =
        std::any_of(state->completions.begin(), state->completions.end(),
                    [&](const PendingCompletion& c) { return c.id == completion.id; });
    if (known) return;
    state->completions.push_back(std::move(completion));
    if (store_.save(*state)) {
      std::cerr << "[reminders] a completion could not be recorded\n";
      return;
    }
  }
  // The right ended with the block above. In the agent it is the program's instance lock, which
  // the program opened by this handler needs for itself.
  if (completed_) completed_();
}

void ToastScheduler::handle_closed(const platform::ShownNotification& shown) {
  // Done before asking for the right, so this process forgets the toast even when it may not
  // change the store.
  std::erase_if(shown_here_, [&](const DeliveredToast& d) { return is_notification(d, shown); });
  const auto right = gate_();
  if (!right) return;
  LoadResult loaded = store_.load();
  auto* state = std::get_if<ToastState>(&loaded);
  if (state == nullptr) return;
  const auto gone = std::erase_if(
      state->delivered, [&](const DeliveredToast& d) { return is_notification(d, shown); });
  if (gone > 0) (void)store_.save(*state);
}

}  // namespace quoma::reminders
