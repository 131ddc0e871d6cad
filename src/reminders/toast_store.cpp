/*
 * Turns the toast state into JSON text and back, and keeps that text in one file. Loading resolves
 * the folder, reads the file whole and parses it; saving serializes the whole state and hands it
 * to an atomic write. Parsing is all or nothing: one bad record refuses the whole text, and load
 * then renames the file out of the way. No state is cached between calls, so a save replaces
 * whatever the file held, and a caller that changes one entry has to load first and save
 * everything back.
 */
#include "src/reminders/toast_store.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "src/platform/file_ops.hpp"

namespace quoma::reminders {
namespace {

using nlohmann::json;

// Written by serialize_toast_state and required by parse_toast_state: with another number here,
// files already written no longer parse and load moves them aside.
constexpr int kFormatVersion = 1;

json optional_text(const std::optional<std::string>& text) {
  return text ? json(*text) : json(nullptr);
}

// Callers see an absent member and a mistyped one alike, as null. The parser stores non-negative
// integers as unsigned, so a request for number_integer takes both kinds: 5 and -5 pass, 5.0 does
// not. The pointer leads into `object` and must not outlive it.
const json* member(const json& object, const char* key, json::value_t type) {
  auto found = object.find(key);
  if (found == object.end()) return nullptr;
  if (found->type() != type &&
      !(type == json::value_t::number_integer && found->is_number_unsigned())) {
    return nullptr;
  }
  return &*found;
}

// False only for a launch that is neither a string nor null. An absent or null one succeeds and
// leaves `launch` untouched, which is nullopt in both callers.
bool read_launch(const json& object, std::optional<std::string>& launch) {
  auto found = object.find("launch");
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  launch = found->get<std::string>();
  return true;
}

std::optional<ToastEntry> parse_entry(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const json* id = member(value, "id", json::value_t::string);
  const json* group = member(value, "group", json::value_t::string);
  const json* remote = member(value, "remoteId", json::value_t::string);
  const json* at = member(value, "atMs", json::value_t::number_integer);
  const json* xml = member(value, "xml", json::value_t::string);
  const json* title = member(value, "title", json::value_t::string);
  if (!id || !group || !remote || !at || !xml || !title) return std::nullopt;
  // Above INT64_MAX the signed read below would turn negative, and a toast far in the future would
  // look long overdue.
  if (at->is_number_unsigned() && at->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
  ToastEntry entry{id->get<std::string>(),
                   group->get<std::string>(),
                   remote->get<std::string>(),
                   at->get<std::int64_t>(),
                   xml->get<std::string>(),
                   title->get<std::string>(),
                   std::nullopt};
  if (!read_launch(value, entry.launch)) return std::nullopt;
  return entry;
}

std::optional<DeliveredToast> parse_delivered(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const json* server = member(value, "server", json::value_t::string);
  const json* id = member(value, "notification", json::value_t::number_unsigned);
  if (!server || !id) return std::nullopt;
  DeliveredToast delivered{{server->get<std::string>(), id->get<std::uint32_t>()}, std::nullopt};
  // The 32-bit read above keeps only the low bits, so 4294967297 would pass as id 1; the
  // full-width value is checked before the record is returned.
  if (id->get<std::uint64_t>() > UINT32_MAX || !read_launch(value, delivered.launch))
    return std::nullopt;
  // An absent member keeps the default false, matching the serializer, which writes it only when
  // true.
  const auto agent = value.find("agent");
  if (agent != value.end()) {
    if (!agent->is_boolean()) return std::nullopt;
    delivered.by_agent = agent->get<bool>();
  }
  return delivered;
}

std::optional<PendingCompletion> parse_completion(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const json* id = member(value, "id", json::value_t::string);
  const json* target = member(value, "target", json::value_t::string);
  if (!id || !target) return std::nullopt;
  return PendingCompletion{id->get<std::string>(), target->get<std::string>()};
}

// 0 with the whole file in `text`, or the errno of the failure.
int read_file(const std::string& path, std::string& text) {
  // With O_NOFOLLOW a symbolic link in the file's place fails with ELOOP, which load reports as
  // unreadable, leaving the link where it is.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  char buffer[16384];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may overwrite errno, so the error of the read is kept first.
      const int error = errno;
      close(fd);
      return error;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return 0;
}

}  // namespace

std::string serialize_toast_state(const ToastState& state) {
  json scheduled = json::array();
  for (const auto& e : state.scheduled) {
    scheduled.push_back({{"id", e.id},
                         {"group", e.group},
                         {"remoteId", e.remote_id},
                         {"atMs", e.at_ms},
                         {"xml", e.xml},
                         {"title", e.title},
                         {"launch", optional_text(e.launch)}});
  }
  json delivered = json::array();
  for (const auto& d : state.delivered) {
    json record = {{"server", d.shown.server},
                   {"notification", d.shown.id},
                   {"launch", optional_text(d.launch)}};
    if (d.by_agent) record["agent"] = true;
    delivered.push_back(std::move(record));
  }
  json root{{"version", kFormatVersion}, {"scheduled", scheduled}, {"delivered", delivered}};
  // Written only when there are any, so that an older program reads the file as before.
  if (!state.completions.empty()) {
    json completions = json::array();
    for (const auto& c : state.completions)
      completions.push_back({{"id", c.id}, {"target", c.target}});
    root["completions"] = std::move(completions);
  }
  return root.dump();
}

std::optional<ToastState> parse_toast_state(const std::string& text) {
  // With exceptions switched off, malformed text gives a discarded value, which is not an object
  // and so fails the next check.
  const json root = json::parse(text, nullptr, false);
  if (!root.is_object()) return std::nullopt;
  const json* version = member(root, "version", json::value_t::number_unsigned);
  const json* scheduled = member(root, "scheduled", json::value_t::array);
  const json* delivered = member(root, "delivered", json::value_t::array);
  if (!version || version->get<std::uint64_t>() != kFormatVersion || !scheduled || !delivered)
    return std::nullopt;
  ToastState state;
  for (const auto& value : *scheduled) {
    auto entry = parse_entry(value);
    if (!entry) return std::nullopt;
    state.scheduled.push_back(std::move(*entry));
  }
  for (const auto& value : *delivered) {
    auto entry = parse_delivered(value);
    if (!entry) return std::nullopt;
    state.delivered.push_back(std::move(*entry));
  }
  // Presence is tested first, so that a null from member means a wrong type here; a file without
  // the key simply has no completions.
  if (root.contains("completions")) {
    const json* completions = member(root, "completions", json::value_t::array);
    if (!completions) return std::nullopt;
    for (const auto& value : *completions) {
      auto completion = parse_completion(value);
      if (!completion) return std::nullopt;
      state.completions.push_back(std::move(*completion));
    }
  }
  return state;
}

FileToastStore::FileToastStore(FolderLookup folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

// Makes the folder when it is missing, so openable, load and save can each create directories.
std::optional<std::filesystem::path> FileToastStore::file() {
  const auto folder = folder_();
  if (!folder) return std::nullopt;
  if (platform::make_private_dirs(folder->string()) != 0) return std::nullopt;
  return *folder / "toasts.json";
}

bool FileToastStore::openable() { return file().has_value(); }

LoadResult FileToastStore::load() {
  const auto path = file();
  if (!path) return StoreFault::unavailable;
  std::string text;
  const int error = read_file(path->string(), text);
  if (error == ENOENT) return ToastState{};
  // Any other read error leaves the file in place, since its content was never judged.
  if (error != 0) return StoreFault::unreadable;
  auto state = parse_toast_state(text);
  if (state) return std::move(*state);
  // Keep the broken file for inspection and let the next load start afresh.
  const std::string aside = path->string() + ".corrupt-" + std::to_string(clock_());
  // Frees the path, which is why the next load meets ENOENT and answers an empty state.
  std::rename(path->c_str(), aside.c_str());
  return StoreFault::unreadable;
}

std::optional<StoreFault> FileToastStore::save(const ToastState& state) {
  const auto path = file();
  if (!path) return StoreFault::write_failed;
  // A truthy answer from the write means it failed.
  if (platform::write_file_atomically(*path, serialize_toast_state(state)))
    return StoreFault::write_failed;
  return std::nullopt;
}

std::optional<std::filesystem::path> toast_store_folder(const std::string& identifier) {
  const char* base = g_get_user_state_dir();
  if (base == nullptr || *base == '\0') return std::nullopt;
  std::filesystem::path path(base);
  // A relative base would make the file's place depend on the working directory.
  if (!path.is_absolute()) return std::nullopt;
  return path / identifier;
}

}  // namespace quoma::reminders
