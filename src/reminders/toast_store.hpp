#pragma once

// Where the reminder toasts live between calls and across runs: the schedule of toasts not yet
// delivered and the history of delivered ones, in one JSON file
// "$XDG_STATE_HOME/<identifier>/toasts.json" (folder 0700, file 0600, replaced atomically).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/platform/desktop_notifier.hpp"

namespace quoma::reminders {

// One scheduled toast.
struct ToastEntry {
  std::string id;         // reminder_toast_id of remote_id
  std::string group;      // kReminderGroup for this program's reminders
  std::string remote_id;  // the client's reminder id
  std::int64_t at_ms = 0;
  std::string xml;                    // the toast document
  std::string title;                  // what the notification shows
  std::optional<std::string> launch;  // the URL a click opens

  friend bool operator==(const ToastEntry&, const ToastEntry&) = default;
};

// One delivered notification that may still be on screen or in the notification list.
struct DeliveredToast {
  platform::ShownNotification shown;
  std::optional<std::string> launch;
  bool by_agent = false;  // shown by the reminder agent rather than the program
};

// A reminder's item the user completed from its notification's button, not yet written by the
// page: the program hands it to the page, which completes the item and then drops it.
struct PendingCompletion {
  std::string id;      // the notification's own identity: "<server>/<notification id>"
  std::string target;  // the item's path, "item/<id>" or "shared/<scope>/item/<id>"

  friend bool operator==(const PendingCompletion&, const PendingCompletion&) = default;
};

struct ToastState {
  std::vector<ToastEntry> scheduled;
  std::vector<DeliveredToast> delivered;
  std::vector<PendingCompletion> completions;
};

enum class StoreFault {
  unavailable,  // the store's folder cannot be opened or made
  unreadable,   // the file cannot be read or does not hold a toast state
  write_failed,
};

using LoadResult = std::variant<ToastState, StoreFault>;

class ToastStore {
 public:
  virtual ~ToastStore() = default;
  // Whether the store's folder exists or can be made.
  virtual bool openable() = 0;
  // The stored state; an absent file is an empty state.
  virtual LoadResult load() = 0;
  virtual std::optional<StoreFault> save(const ToastState& state) = 0;
};

// The state as the file holds it, and back; nullopt for text that is not such a state.
std::string serialize_toast_state(const ToastState& state);
std::optional<ToastState> parse_toast_state(const std::string& text);

// The store in a file. A file that cannot be parsed is moved aside once, as
// "toasts.json.corrupt-<ms>", and answered as unreadable; the next load starts empty.
class FileToastStore final : public ToastStore {
 public:
  // `folder` gives the store's folder, or nullopt when it cannot be resolved.
  using FolderLookup = std::function<std::optional<std::filesystem::path>()>;
  using Clock = std::function<std::int64_t()>;

  FileToastStore(FolderLookup folder, Clock clock);

  bool openable() override;
  LoadResult load() override;
  std::optional<StoreFault> save(const ToastState& state) override;

 private:
  std::optional<std::filesystem::path> file();

  FolderLookup folder_;
  Clock clock_;
};

// "<user state dir>/<identifier>", or nullopt when the state dir is empty or relative.
std::optional<std::filesystem::path> toast_store_folder(const std::string& identifier);

}  // namespace quoma::reminders
