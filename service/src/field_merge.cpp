/*
 * Merges two copies of a row member by member and supplies the comparisons this needs. merge_rows
 * gathers the member names, asks field_time_of for each side's change time and passes ties between
 * two present values to tie_break_value. Times are compared as plain text, so the order is
 * chronological only if the texts share one sortable format.
 */
#include "field_merge.h"

#include <algorithm>
#include <vector>

#include "js_json.h"

namespace quoma::service {
namespace {

const Json kNull = nullptr;

std::string text_member(const Json& row, const char* name) {
  const auto it = row.find(name);
  if (it == row.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

bool is_number(const Json& value) { return value.is_number(); }

}  // namespace

bool deep_equal(const Json& a, const Json& b) {
  // Numbers are compared before the kinds, so an integer 1 equals a floating 1.0 although their
  // JSON types differ.
  if (is_number(a) && is_number(b)) return a == b;
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!deep_equal(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    // With equal sizes, finding each member of a in b is enough; b has no room for an extra one.
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      const auto other = b.find(key);
      if (other == b.end() || !deep_equal(value, *other)) return false;
    }
    return true;
  }
  return a == b;
}

std::string compact_text(const Json& value) {
  // Invalid UTF-8 becomes the replacement character instead of making dump throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string field_time_of(const Json& row, const std::string& name) {
  const auto times = row.find("_fieldTimes");
  if (times != row.end() && times->is_object()) {
    const auto entry = times->find(name);
    if (entry != times->end() && entry->is_string()) return entry->get<std::string>();
  }
  // The row's time stands in only for a member that is present. An absent one without a recorded
  // time gives the empty text, which sorts before any other.
  if (row.contains(name)) return text_member(row, "updatedAt");
  return {};
}

const Json* tie_break_value(const Json* stored, const Json* other) {
  const std::string stored_text = js_json_text(stored ? *stored : kNull);
  const std::string other_text = js_json_text(other ? *other : kNull);
  return compare_utf16(other_text, stored_text) > 0 ? other : stored;
}

Json merge_rows(const Json& stored, const Json& incoming) {
  // Besides the members of both rows, the members that only a change time names: a removal
  // that both rows agree on keeps its time, so an older copy of the member cannot return later.
  std::vector<std::string> names;
  const auto add_name = [&names](const std::string& name) {
    if (name != "_fieldTimes" && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  };
  for (const auto& [key, value] : stored.items()) add_name(key);
  for (const auto& [key, value] : incoming.items()) add_name(key);
  for (const Json* row : {&stored, &incoming}) {
    const auto times = row->find("_fieldTimes");
    if (times == row->end() || !times->is_object()) continue;
    for (const auto& [key, value] : times->items()) add_name(key);
  }

  Json merged = Json::object();
  Json times = Json::object();
  for (const auto& name : names) {
    const std::string a = field_time_of(stored, name);
    const std::string b = field_time_of(incoming, name);
    const auto in_stored = stored.find(name);
    const auto in_incoming = incoming.find(name);
    const Json* stored_value = in_stored == stored.end() ? nullptr : &*in_stored;
    const Json* incoming_value = in_incoming == incoming.end() ? nullptr : &*in_incoming;
    const Json* chosen = nullptr;
    // A removal can win: with a stored value at time "1" and an incoming row that lacks the member
    // but has time "2" for it, chosen stays null.
    if (a > b) {
      chosen = stored_value;
    } else if (b > a) {
      chosen = incoming_value;
    } else if (stored_value && incoming_value) {
      chosen = tie_break_value(stored_value, incoming_value);
    } else {
      // On a tie with one side absent the present value is kept, so a tie does not remove a
      // member.
      chosen = stored_value ? stored_value : incoming_value;
    }
    if (chosen) merged[name] = *chosen;
    // The time is recorded even when the member was left out, which lets the removal win again
    // over older copies.
    const std::string& later = a > b ? a : b;
    if (!later.empty()) times[name] = later;
  }
  merged["_fieldTimes"] = times;

  // The loop treated updatedAt like other members; this replaces that outcome.
  const std::string stored_updated = text_member(stored, "updatedAt");
  const std::string incoming_updated = text_member(incoming, "updatedAt");
  const std::string& later_updated =
      incoming_updated > stored_updated ? incoming_updated : stored_updated;
  if (later_updated.empty()) {
    merged.erase("updatedAt");
  } else {
    merged["updatedAt"] = later_updated;
  }
  return merged;
}

}  // namespace quoma::service
