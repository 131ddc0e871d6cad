/*
 * Carries out the reminder commands against the toast store and reports failures as error codes. A
 * command loads the stored state when it runs, changes that copy and saves it whole, so it works
 * on what is stored at that moment and not on a cached schedule. Scheduling and cancelling both go
 * through remove_entries, and both run schedule_changed_ after the schedule was touched so that
 * the scheduler can re-arm. A save yields a value when it fails, which is why a true result leads
 * to an error return.
 */
#include "src/reminders/reminder_service.hpp"

#include <new>

#include "src/reminders/toast.hpp"

namespace quoma::reminders {
namespace {

ErrorCode load_fault_code(StoreFault fault) {
  return fault == StoreFault::unavailable ? ErrorCode::notification_service_unavailable
                                          : ErrorCode::notification_read_failed;
}

}  // namespace

// The store, the notifier and `closed` are borrowed and must outlive the service. `closed` may be
// null: the setting then reads as off and cannot be changed.
ToastReminderService::ToastReminderService(ToastStore& store, platform::Notifier& notifier,
                                           WallClock clock, std::function<void()> schedule_changed,
                                           ClosedReminders* closed)
    : store_(store),
      notifier_(notifier),
      clock_(std::move(clock)),
      schedule_changed_(std::move(schedule_changed)),
      closed_(closed) {}

// `removed` is set before the save and stays true when that save fails, so callers then report a
// change as well; the scheduler reads the store again when it re-arms. When nullopt comes back,
// `state` holds the loaded state without the entries of `id`, ready for a further change and save.
std::optional<ErrorCode> ToastReminderService::remove_entries(ToastState& state,
                                                              const std::string& id,
                                                              bool& removed) {
  LoadResult loaded = store_.load();
  if (const auto* fault = std::get_if<StoreFault>(&loaded)) return load_fault_code(*fault);
  state = std::move(std::get<ToastState>(loaded));
  const std::string toast_id = reminder_toast_id(id);
  removed =
      std::erase_if(state.scheduled, [&](const ToastEntry& e) { return e.id == toast_id; }) > 0;
  // An unknown id causes no write and counts as success.
  if (removed && store_.save(state)) return ErrorCode::notification_cancel_failed;
  return std::nullopt;
}

// Checks the request and builds the entry before touching the store, so a refused request leaves
// an earlier reminder with the same id in place. An accepted one replaces that reminder: the old
// entry is removed and saved first, then the new one is added and saved.
Result<void> ToastReminderService::schedule(const ReminderRequest& request) {
  // The limits count bytes, not characters. An id of 200 bytes passes and one of 201 does not; an
  // empty title is accepted.
  if (request.id.empty() || request.id.size() > kMaxReminderIdBytes ||
      request.title.size() > kMaxTitleBytes) {
    return ErrorCode::invalid_notification;
  }
  const auto now = clock_();
  if (!now) return ErrorCode::invalid_clock;
  // The time must lie strictly ahead, and the end of the window is included. With now at 1000,
  // 1000 is refused, 1001 and 315576001000 are accepted, and 315576001001 is refused.
  if (request.at_ms <= *now || request.at_ms > *now + kScheduleWindowMs)
    return ErrorCode::invalid_notification_time;
  std::optional<std::string> launch_path;
  if (request.target) {
    launch_path = parse_target(*request.target);
    if (!launch_path) return ErrorCode::invalid_notification_target;
  }
  // The scheduler shows the plain title; building the document here also turns away titles with
  // characters that XML cannot carry.
  const auto xml = toast_xml(request.title, launch_path);
  if (!xml) return ErrorCode::notification_xml_failed;

  ToastEntry entry;
  try {
    entry = ToastEntry{reminder_toast_id(request.id),
                       std::string(kReminderGroup),
                       request.id,
                       request.at_ms,
                       *xml,
                       request.title,
                       std::nullopt};
    if (launch_path) entry.launch = std::string(kLaunchPrefix) + *launch_path;
  } catch (const std::bad_alloc&) {
    return ErrorCode::notification_create_failed;
  }

  ToastState state;
  bool removed = false;
  const auto failure = remove_entries(state, request.id, removed);
  // Reported before the failure returns below, because the stored schedule may have changed even
  // if the new entry is not added.
  if (removed) schedule_changed_();
  if (failure) return *failure;
  if (!store_.openable()) return ErrorCode::notification_service_unavailable;
  // `state` no longer holds an entry with this toast id, so adding one keeps the id unique in the
  // schedule.
  state.scheduled.push_back(std::move(entry));
  if (store_.save(state)) return ErrorCode::notification_schedule_failed;
  schedule_changed_();
  return {};
}

Result<void> ToastReminderService::cancel(const std::string& id) {
  ToastState state;
  bool removed = false;
  const auto failure = remove_entries(state, id, removed);
  if (removed) schedule_changed_();
  if (failure) return *failure;
  return {};
}

Result<std::vector<std::string>> ToastReminderService::pending() {
  const LoadResult loaded = store_.load();
  if (const auto* fault = std::get_if<StoreFault>(&loaded)) return load_fault_code(*fault);
  std::vector<std::string> ids;
  for (const auto& entry : std::get<ToastState>(loaded).scheduled) {
    // Gives back the caller's own ids; the toast id is a hash and cannot be turned back into them.
    if (entry.group == kReminderGroup) ids.push_back(entry.remote_id);
  }
  return ids;
}

Result<bool> ToastReminderService::permission() {
  // A yes needs both a store that opens and a server that is present. A missing server is a plain
  // no, while a missing bus is an error.
  if (!store_.openable()) return ErrorCode::notification_service_unavailable;
  switch (notifier_.presence()) {
    case platform::ServerPresence::present:
      return true;
    case platform::ServerPresence::absent:
      return false;
    case platform::ServerPresence::no_bus:
      break;
  }
  return ErrorCode::notification_service_unavailable;
}

// Closes the delivered notifications in stored order and stops at the first failure. Those closed
// so far leave the store, so the next call starts with the one that failed. If the third of five
// fails, `done` is 2, two entries are dropped, three stay and the call reports a failure.
Result<void> ToastReminderService::clear_delivered() {
  if (notifier_.presence() == platform::ServerPresence::no_bus)
    return ErrorCode::notification_history_unavailable;
  LoadResult loaded = store_.load();
  auto* state = std::get_if<ToastState>(&loaded);
  if (state == nullptr) return ErrorCode::notification_history_unavailable;
  std::size_t done = 0;
  for (; done < state->delivered.size(); ++done) {
    if (notifier_.close(state->delivered[done].shown) == platform::CloseOutcome::failed) break;
  }
  // Compared before the erase, which shrinks the list that `done` is measured against.
  const bool complete = done == state->delivered.size();
  state->delivered.erase(state->delivered.begin(),
                         state->delivered.begin() + static_cast<std::ptrdiff_t>(done));
  if (done > 0 && store_.save(*state)) return ErrorCode::notification_clear_failed;
  if (!complete) return ErrorCode::notification_clear_failed;
  return {};
}

Result<bool> ToastReminderService::reminders_when_closed() {
  if (closed_ == nullptr) return false;
  return closed_->enabled();
}

Result<void> ToastReminderService::set_reminders_when_closed(bool on) {
  if (closed_ == nullptr) return ErrorCode::autostart_write_failed;
  return closed_->set_enabled(on);
}

// Reading does not remove anything: a completion is returned again on later calls until
// completion_done drops it.
Result<std::vector<ReminderCompletion>> ToastReminderService::completions() {
  const LoadResult loaded = store_.load();
  if (const auto* fault = std::get_if<StoreFault>(&loaded)) return load_fault_code(*fault);
  std::vector<ReminderCompletion> pending;
  for (const auto& c : std::get<ToastState>(loaded).completions)
    pending.push_back({c.id, c.target});
  return pending;
}

Result<void> ToastReminderService::completion_done(const std::string& id) {
  LoadResult loaded = store_.load();
  if (const auto* fault = std::get_if<StoreFault>(&loaded)) return load_fault_code(*fault);
  auto& state = std::get<ToastState>(loaded);
  const auto gone =
      std::erase_if(state.completions, [&](const PendingCompletion& c) { return c.id == id; });
  // Acknowledging the same id twice succeeds, and the second time writes nothing.
  if (gone > 0 && store_.save(state)) return ErrorCode::notification_cancel_failed;
  return {};
}

}  // namespace quoma::reminders
