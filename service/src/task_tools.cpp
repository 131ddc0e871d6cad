/*
 * Offers the tasks of a workspace as named tools: it describes each tool by a JSON schema and runs
 * a call against the workspace's stored rows. A call enters by name, its handler checks the
 * arguments, and the answer goes back both as text and as structured JSON. Reads filter and sort
 * the live rows of one table in memory. Writes change one task row in memory, stamping the members
 * they touch, then hand the whole row to the feed and answer with what is stored afterwards. A
 * failed check at any depth throws, and the entry point turns that into the call's failure.
 */
#include "task_tools.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "capture_phrases.h"
#include "clock.h"
#include "crypto.h"
#include "feed_writes.h"
#include "order_keys.h"
#include "sync_feed.h"

namespace quoma::service {
namespace {

// The JSON-RPC code for invalid parameters; the two below lie in the range that JSON-RPC leaves to
// servers.
constexpr int kInvalidParams = -32602;
constexpr int kForbidden = -32003;
constexpr int kNotFound = -32004;

// The limit's description in limit_schema spells out this default as text, so the two must change
// together.
constexpr std::int64_t kDefaultLimit = 50;
constexpr std::int64_t kMostResults = 200;
// Compared with std::string::size(), so letters outside ASCII use up more than one: a title of
// 1000 Cyrillic letters already fills it.
constexpr std::size_t kLongestTitle = 2000;  // bytes
constexpr std::size_t kLongestNotes = 50000;
constexpr std::size_t kLongestTag = 100;
constexpr std::size_t kMostTags = 50;
constexpr std::size_t kLongestQuery = 500;
// 840 minutes, the offset of UTC+14; the same bound is used for negative offsets.
constexpr std::int64_t kMostOffsetMinutes = 14 * 60;

// Serves both as the schema's enum and as the check in list_tasks. A name added here also needs a
// test in that function's map, whose at() would otherwise throw something call_tool does not
// catch.
constexpr const char* kLists[] = {"inbox",   "today",   "evening", "upcoming", "anytime",
                                  "someday", "logbook", "project", "tag"};

// A fault of the arguments or of the task they name, answered as the call's failure.
struct CallFailure {
  int code;
  std::string message;
};

// Being noreturn, it lets the checks below read on as if the value were good, with no return after
// a failed test.
[[noreturn]] void fail(int code, std::string message) {
  throw CallFailure{code, std::move(message)};
}

// ---- Schemas -------------------------------------------------------------------------------

Json text_schema(const char* description, std::size_t max_length = 0) {
  // A max_length of 0 means that the schema states no limit.
  Json schema{{"type", "string"}, {"description", description}};
  if (max_length > 0) schema["maxLength"] = max_length;
  return schema;
}

// The pattern fixes only the shape: a 30 February matches it and is refused later by is_day.
Json day_schema(const char* description) {
  return Json{
      {"type", "string"}, {"pattern", "^\\d{4}-\\d{2}-\\d{2}$"}, {"description", description}};
}

Json id_schema(const char* description) { return text_schema(description, 200); }

Json limit_schema() {
  return Json{{"type", "integer"},
              {"minimum", 1},
              {"maximum", kMostResults},
              {"description", "At most this many tasks (50 unless given)."}};
}

Json today_schema() {
  return day_schema(
      "The user's current day (YYYY-MM-DD), for reading relative days such as \"tomorrow\"; "
      "the UTC day when left out.");
}

// Takes the properties by value so that callers can build them in place; "required" is left out
// entirely when no member is required.
Json object_schema(Json properties, std::vector<std::string> required = {}) {
  Json schema{{"type", "object"}, {"properties", std::move(properties)}};
  if (!required.empty()) schema["required"] = required;
  schema["additionalProperties"] = false;
  return schema;
}

// The hint is the reverse of writes and only informs the client. What actually stops a read-only
// key is require_writer inside the handlers.
Json tool(const char* name, const char* description, Json schema, bool writes) {
  return Json{{"name", name},
              {"description", description},
              {"inputSchema", std::move(schema)},
              {"annotations", {{"readOnlyHint", !writes}, {"destructiveHint", false}}}};
}

// Shared by add_task and update_task, so a member added here appears in both schemas and must also
// be read, in fields_of for most of them and in today_of for the day.
Json change_properties() {
  return Json{
      {"title", text_schema("The task's title.", kLongestTitle)},
      {"notes",
       text_schema("The task's notes as plain text; lines become paragraphs.", kLongestNotes)},
      {"when",
       text_schema("When to do it: \"today\", \"evening\", \"someday\", \"anytime\" (no day), "
                   "or a day YYYY-MM-DD.")},
      {"deadline", Json{{"type", {"string", "null"}},
                        {"pattern", "^\\d{4}-\\d{2}-\\d{2}$"},
                        {"description", "The deadline day YYYY-MM-DD, or null for none."}}},
      {"tags", Json{{"type", "array"},
                    {"items", text_schema("A tag.", kLongestTag)},
                    {"maxItems", kMostTags},
                    {"description", "The task's tags (replacing its earlier ones)."}}},
      {"projectId", Json{{"type", {"string", "null"}},
                         {"description", "The project to file it in, or null for none."}}},
      {"headingId", Json{{"type", {"string", "null"}},
                         {"description", "A heading of the project, or null for none."}}},
      {"today", today_schema()},
  };
}

}  // namespace

// The names given here must match the keys of tools(), since call_tool looks only there and
// answers an unlisted name as unknown.
Json tool_list() {
  Json list_properties{
      {"list", Json{{"type", "string"},
                    {"enum", kLists},
                    {"description",
                     "Which list: inbox, today, evening, upcoming, anytime, someday, logbook "
                     "(completed tasks, newest first), a project (give projectId) or a tag "
                     "(give tag)."}}},
      {"projectId", id_schema("The project, for the list \"project\".")},
      {"tag", text_schema("The tag, for the list \"tag\".", kLongestTag)},
      {"today", today_schema()},
      {"limit", limit_schema()}};
  // Works on its own copy of the shared properties, so the task line and the UTC offset are
  // offered for adding but not for updating.
  Json add_properties = change_properties();
  add_properties["text"] = text_schema(
      "A task line read as quick capture reads it, in English or Russian: \"#tags\", a day "
      "(today, tomorrow, a weekday, tonight), a time (\"at 9\", \"в 9\") and \"someday\". "
      "Explicit fields given beside it win.",
      kLongestTitle);
  add_properties["utcOffsetMinutes"] =
      Json{{"type", "integer"},
           {"minimum", -kMostOffsetMinutes},
           {"maximum", kMostOffsetMinutes},
           {"description",
            "The user's offset from UTC in minutes, for the reminder of a time read from "
            "text; 0 unless given."}};
  Json update_properties = change_properties();
  update_properties["id"] = id_schema("The task.");
  // One schema for the tools that need nothing but a task's id: get, complete and reopen.
  const Json by_id = object_schema(Json{{"id", id_schema("The task.")}}, {"id"});
  const Json nothing = object_schema(Json::object());
  return Json::array({
      tool("list_tasks", "Lists the tasks of one list of the workspace.",
           object_schema(list_properties, {"list"}), false),
      tool("search_tasks", "Finds tasks whose title, notes or tags contain the words.",
           object_schema(
               Json{{"query", text_schema("The words to find.", kLongestQuery)},
                    {"includeCompleted",
                     Json{{"type", "boolean"}, {"description", "Also find completed tasks."}}},
                    {"limit", limit_schema()}},
               {"query"}),
           false),
      tool("get_task", "Gives one task with its notes.", by_id, false),
      tool("add_task",
           "Adds a task, from a task line (\"text\") or from explicit fields (\"title\" and the "
           "others); it goes to the inbox unless it has a day, project or someday.",
           object_schema(add_properties), true),
      tool("update_task",
           "Changes a task: its title, notes, when (schedule it), deadline, tags, project or "
           "heading. Members left out stay as they are.",
           object_schema(update_properties, {"id"}), true),
      tool("complete_task", "Marks a task completed.", by_id, true),
      tool("reopen_task", "Marks a completed task open again.", by_id, true),
      tool("list_projects", "Lists the workspace's open projects.", nothing, false),
      tool("list_areas", "Lists the workspace's areas.", nothing, false),
      tool("list_tags", "Lists the tags the workspace's tasks carry, with their counts.", nothing,
           false),
  });
}

namespace {

// ---- Arguments -----------------------------------------------------------------------------

std::optional<std::string> text_arg(const Json& args, const char* name, std::size_t max_bytes) {
  // An explicit null reads the same as a missing member. Callers that must tell the two apart,
  // such as nullable_id, look at the arguments themselves first.
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail(kInvalidParams, std::string(name) + " must be a text");
  // A reference, so an overlong text is refused before it is copied.
  const auto& text = it->get_ref<const std::string&>();
  if (text.size() > max_bytes) {
    fail(kInvalidParams,
         std::string(name) + " may be at most " + std::to_string(max_bytes) + " bytes");
  }
  return text;
}

// Strips only ASCII blanks. For "  a b " the first kept index is 2 and the last is 4, so the
// length is 4 - 2 + 1 = 3 and the result is "a b"; a text of blanks alone gives an empty one.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Demands exactly four, two and two digits, which also makes days comparable as plain text
// elsewhere. The digits are checked before std::stoi, which would throw on letters and accept a
// sign.
bool is_day(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  const std::chrono::year_month_day day{
      std::chrono::year(std::stoi(text.substr(0, 4))),
      std::chrono::month(static_cast<unsigned>(std::stoi(text.substr(5, 2)))),
      std::chrono::day(static_cast<unsigned>(std::stoi(text.substr(8, 2))))};
  // Rejects days the calendar lacks, such as month 13 or 29 February outside a leap year.
  return day.ok();
}

// An empty result means missing or null, never bad input: an empty text that was given fails
// is_day and is refused.
std::string day_arg(const Json& args, const char* name) {
  const auto text = text_arg(args, name, 10);
  if (!text) return {};
  if (!is_day(*text)) fail(kInvalidParams, std::string(name) + " must be a day YYYY-MM-DD");
  return *text;
}

// Both bounds are inclusive, and the fallback is returned without being checked against them. A
// number written with a fraction, such as 50.0, is not an integer to the JSON library and is
// refused.
std::int64_t integer_arg(const Json& args, const char* name, std::int64_t fallback,
                         std::int64_t min, std::int64_t max) {
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return fallback;
  if (!it->is_number_integer()) fail(kInvalidParams, std::string(name) + " must be a whole number");
  const auto value = it->get<std::int64_t>();
  if (value < min || value > max) {
    fail(kInvalidParams,
         std::string(name) + " must be from " + std::to_string(min) + " to " + std::to_string(max));
  }
  return value;
}

// Missing, null and empty ids end in the same failure, so callers can use the result as it is.
std::string required_id(const Json& args) {
  const auto id = text_arg(args, "id", 200);
  if (!id || id->empty()) fail(kInvalidParams, "id is required");
  return *id;
}

// Parses without any check, so the key must already have the shape YYYY-MM-DD; other text could
// make std::stoi throw.
std::chrono::sys_days day_of(const std::string& key) {
  return std::chrono::sys_days(std::chrono::year_month_day{
      std::chrono::year(std::stoi(key.substr(0, 4))),
      std::chrono::month(static_cast<unsigned>(std::stoi(key.substr(5, 2)))),
      std::chrono::day(static_cast<unsigned>(std::stoi(key.substr(8, 2))))});
}

// The user's day: the one given, else the UTC day of now.
std::string today_of(ServiceState& state, const Json& args) {
  // The fallback can be a day off for the user: at 01:00 in UTC+3 it is still 22:00 of the day
  // before in UTC. The first ten characters of the ISO time are its day.
  const std::string given = day_arg(args, "today");
  return given.empty() ? iso_from_ms(state.clock.now_ms()).substr(0, 10) : given;
}

// ---- Rows ----------------------------------------------------------------------------------

bool live(const Json& row) {
  // Deleted rows stay in the store with a deletedAt, so what reads rows here has to pass them
  // through this test. A deletedAt of null counts as not deleted.
  return !is_moved_marker(row) && (!row.contains("deletedAt") || row["deletedAt"].is_null());
}

// Missing, null and non-text members all read as empty, which is why "not set" is tested with
// empty() throughout.
std::string text_of(const Json& row, const char* name) {
  const auto it = row.find(name);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_of(const Json& row, const char* name) {
  const auto it = row.find(name);
  return it != row.end() && it->is_boolean() && it->get<bool>();
}

// Judged by completedAt alone, not by the workflow state; set_completion changes the two together.
bool completed(const Json& row) { return !text_of(row, "completedAt").empty(); }

// One project, area, parent, day or deadline is enough to take a task out of the inbox, and so is
// someday. Tags, notes and the evening flag do not count.
bool in_inbox(const Json& row) {
  return text_of(row, "projectId").empty() && text_of(row, "areaId").empty() &&
         text_of(row, "parentId").empty() && text_of(row, "scheduledFor").empty() &&
         text_of(row, "dueAt").empty() && !flag_of(row, "someday");
}

// Whether the task is in the inbox: as its row says, else as its place and day make it.
bool inbox_of(const Json& row) {
  // A stored flag wins even where it disagrees with the task's place, so writes that change the
  // place or day must store it anew.
  const auto it = row.find("inbox");
  if (it != row.end() && it->is_boolean()) return it->get<bool>();
  return in_inbox(row);
}

// Rows without a type count as tasks; the items table can hold other types, which the task tools
// pass over.
bool is_task(const Json& row) {
  const std::string type = text_of(row, "type");
  return type.empty() || type == "task";
}

std::vector<std::string> tags_of(const Json& row) {
  std::vector<std::string> tags;
  const auto it = row.find("tags");
  if (it == row.end() || !it->is_array()) return tags;
  for (const auto& tag : *it) {
    if (tag.is_string()) tags.push_back(tag.get<std::string>());
  }
  return tags;
}

// The plain text of a rich-text document: its text nodes, a line per block.
void collect_text(const Json& node, std::string& out) {
  // Walks the tree depth first, appending to out. Anything that is not an object is skipped, so a
  // malformed body yields less text rather than an error.
  if (!node.is_object()) return;
  if (node.contains("text") && node["text"].is_string()) out += node["text"].get<std::string>();
  const auto content = node.find("content");
  if (content == node.end() || !content->is_array()) return;
  for (const auto& child : *content) {
    collect_text(child, out);
    // A block ends its line only if the text does not already end in a break, so a list item that
    // holds one paragraph gives one line break instead of two. Text nodes add none, which keeps
    // differently styled runs on one line.
    if (child.is_object() && child.value("type", "") != "text" && !out.empty() &&
        out.back() != '\n') {
      out += '\n';
    }
  }
}

std::string notes_of(const Json& row) {
  std::string out;
  // The walk leaves a break after the last block; the loop below removes it.
  if (row.contains("body")) collect_text(row["body"], out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The reverse of notes_of for plain text: one paragraph for each line. "a\nb" has size 3: the
// first pass takes "a" and sets start to 2, the second finds no further break, takes "b" and sets
// start to 4, which ends the loop.
Json notes_doc(const std::string& notes) {
  Json content = Json::array();
  std::size_t start = 0;
  // With <= instead of <, an empty text still gives one paragraph, and a closing line break gives
  // a last empty one.
  while (start <= notes.size()) {
    const auto end = std::min(notes.find('\n', start), notes.size());
    const std::string line = notes.substr(start, end - start);
    Json paragraph{{"type", "paragraph"}};
    // A blank line becomes a paragraph without content, so no text node is ever empty.
    if (!line.empty()) paragraph["content"] = Json::array({{{"type", "text"}, {"text", line}}});
    content.push_back(paragraph);
    start = end + 1;
  }
  return Json{{"type", "doc"}, {"content", content}};
}

Json optional_text(const Json& row, const char* name) {
  const std::string text = text_of(row, name);
  return text.empty() ? Json(nullptr) : Json(text);
}

// Someday hides a stored day, and the evening flag shows only together with a day, as the day
// followed by " evening".
Json when_of(const Json& row) {
  if (flag_of(row, "someday")) return "someday";
  const std::string day = text_of(row, "scheduledFor");
  if (day.empty()) return nullptr;
  return flag_of(row, "evening") ? Json(day + " evening") : Json(day);
}

// The shape in which the tools answer a task. Notes are left out to keep lists short; get_task and
// write_task add them.
Json task_summary(const Json& row) {
  return Json{{"id", text_of(row, "id")},
              {"title", text_of(row, "title")},
              {"when", when_of(row)},
              {"deadline", optional_text(row, "dueAt")},
              {"tags", tags_of(row)},
              {"projectId", optional_text(row, "projectId")},
              {"headingId", optional_text(row, "headingId")},
              {"inbox", inbox_of(row)},
              {"completed", completed(row)},
              {"completedAt", optional_text(row, "completedAt")}};
}

// The workspace's live rows of one table by id.
std::map<std::string, Json> rows_of(ServiceState& state, const std::string& workspace_id,
                                    const std::string& table) {
  std::map<std::string, Json> rows;
  // Reads the whole feed of the workspace and keeps one table, so the cost grows with everything
  // stored, not with the rows wanted. Callers that need several passes keep the map instead of
  // asking again.
  for (auto& row : feed_dump(state.db, workspace_id)) {
    if (row.table == table && live(row.data)) rows.emplace(row.id, std::move(row.data));
  }
  return rows;
}

// A missing row, a deleted one and one that is not a task get the same answer. Any write that
// names a task comes through here first, so deleted tasks cannot be changed.
Json task_or_fail(ServiceState& state, const std::string& workspace_id, const std::string& id) {
  auto row = stored_row(state.db, workspace_id, "items", id);
  if (!row || !live(*row) || !is_task(*row)) fail(kNotFound, "no task with the id " + id);
  return *row;
}

// Carries the same value twice, as compact text and as structured JSON, so a client can read
// whichever it supports.
Json tool_result(const Json& structured) {
  return Json{{"content", Json::array({{{"type", "text"}, {"text", compact_text(structured)}}})},
              {"structuredContent", structured}};
}

// Expects rows already sorted, as it keeps the front. With 70 matches and a limit of 50 it answers
// 50 tasks, a total of 70 and truncated true. The pointers lead into the caller's map, which must
// outlive this call.
Json task_list_result(std::vector<const Json*> rows, std::int64_t limit) {
  Json tasks = Json::array();
  for (const Json* row : rows) {
    if (static_cast<std::int64_t>(tasks.size()) == limit) break;
    tasks.push_back(task_summary(*row));
  }
  return tool_result(Json{{"tasks", tasks},
                          {"total", rows.size()},
                          {"truncated", static_cast<std::int64_t>(rows.size()) > limit}});
}

// Order keys compare byte by byte as text; a row without a key reads as empty and so comes first.
bool order_before(const Json* a, const Json* b) {
  return text_of(*a, "order") < text_of(*b, "order");
}

// ---- Reads ---------------------------------------------------------------------------------

Json list_tasks(ServiceState& state, const ToolCaller& caller, const Json& args) {
  const std::string list = text_arg(args, "list", 20).value_or("");
  // A missing list has become an empty text by now and is refused here along with unknown names.
  if (std::find(std::begin(kLists), std::end(kLists), list) == std::end(kLists)) {
    fail(kInvalidParams,
         "list must be one of inbox, today, evening, upcoming, anytime, someday, "
         "logbook, project, tag");
  }
  const std::string project = text_arg(args, "projectId", 200).value_or("");
  const std::string tag = text_arg(args, "tag", kLongestTag).value_or("");
  // Only the presence of the id is required. An id that matches no project gives an empty list,
  // not a failure.
  if (list == "project" && project.empty()) fail(kInvalidParams, "projectId is required");
  if (list == "tag" && tag.empty()) fail(kInvalidParams, "tag is required");
  const std::string today = today_of(state, args);
  const std::int64_t limit = integer_arg(args, "limit", kDefaultLimit, 1, kMostResults);

  const auto items = rows_of(state, caller.key.workspace_id, "items");
  // Each test covers only what is special to its list; row type and completion are checked in the
  // loop below. The lambdas refer to locals of this call, so the map must not outlive it.
  const std::map<std::string, std::function<bool(const Json&)>> tests = {
      {"inbox", [](const Json& r) { return inbox_of(r) && !flag_of(r, "someday"); }},
      {"today",
       [&](const Json& r) {
         // ISO days sort as text in calendar order, so <= also brings in overdue tasks. Evening
         // tasks pass too and thus show up in both lists.
         const std::string day = text_of(r, "scheduledFor");
         return !day.empty() && day <= today && !flag_of(r, "someday");
       }},
      {"evening",
       [&](const Json& r) {
         const std::string day = text_of(r, "scheduledFor");
         return !day.empty() && day <= today && flag_of(r, "evening");
       }},
      {"upcoming", [&](const Json& r) { return text_of(r, "scheduledFor") > today; }},
      {"anytime",
       [&](const Json& r) {
         // A task without a day has an empty text here, which is <= any day, so it passes; only
         // tasks set for a later day are held back.
         return !inbox_of(r) && !flag_of(r, "someday") && text_of(r, "scheduledFor") <= today;
       }},
      {"someday", [](const Json& r) { return flag_of(r, "someday"); }},
      {"logbook", [](const Json&) { return true; }},
      {"project", [&](const Json& r) { return text_of(r, "projectId") == project; }},
      {"tag",
       [&](const Json& r) {
         // Tags match exactly, with case and without a leading "#".
         const auto tags = tags_of(r);
         return std::find(tags.begin(), tags.end(), tag) != tags.end();
       }},
  };
  const auto& test = tests.at(list);
  const bool logbook = list == "logbook";
  std::vector<const Json*> rows;
  for (const auto& [id, row] : items) {
    // The equality does two jobs: the logbook takes only completed tasks, and every other list
    // takes only open ones.
    if (is_task(row) && completed(row) == logbook && test(row)) rows.push_back(&row);
  }
  if (logbook) {
    std::sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
      return text_of(*a, "completedAt") > text_of(*b, "completedAt");
    });
  } else if (list == "upcoming") {
    // Sorts by order key first and then, stably, by day, so tasks of the same day keep their order
    // among themselves. Swapping the two sorts would scatter the days.
    std::stable_sort(rows.begin(), rows.end(), order_before);
    std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
      return text_of(*a, "scheduledFor") < text_of(*b, "scheduledFor");
    });
  } else {
    std::sort(rows.begin(), rows.end(), order_before);
  }
  return task_list_result(std::move(rows), limit);
}

Json search_tasks(ServiceState& state, const ToolCaller& caller, const Json& args) {
  // The query and the searched text go through the same fold_case, which is what makes the search
  // ignore case; folding only one side would lose matches.
  const std::string query = fold_case(trimmed(text_arg(args, "query", kLongestQuery).value_or("")));
  if (query.empty()) fail(kInvalidParams, "query is required");
  const auto include = args.find("includeCompleted");
  if (include != args.end() && !include->is_null() && !include->is_boolean()) {
    fail(kInvalidParams, "includeCompleted must be true or false");
  }
  // Null has passed the check above and counts as false, like a missing member.
  const bool with_completed =
      include != args.end() && include->is_boolean() && include->get<bool>();
  const std::int64_t limit = integer_arg(args, "limit", kDefaultLimit, 1, kMostResults);
  std::vector<std::string> words;
  // Splits at spaces; for "a  b" the second pass finds start equal to end and adds nothing, so
  // doubled spaces make no empty word, which would match every task.
  for (std::size_t start = 0; start < query.size();) {
    const auto end = std::min(query.find(' ', start), query.size());
    if (end > start) words.push_back(query.substr(start, end - start));
    start = end + 1;
  }
  const auto items = rows_of(state, caller.key.workspace_id, "items");
  std::vector<const Json*> rows;
  for (const auto& [id, row] : items) {
    if (!is_task(row) || (completed(row) && !with_completed)) continue;
    // The line breaks keep the parts apart, so "redtea" does not match the title "red" with the
    // notes "tea". Tags are added with "#", so "#home" finds the tag home, and homework as well.
    std::string haystack = text_of(row, "title") + "\n" + notes_of(row);
    for (const auto& tag : tags_of(row)) haystack += "\n#" + tag;
    haystack = fold_case(haystack);
    // Every word must occur, but each may be in a different part and inside a longer word.
    if (std::all_of(words.begin(), words.end(),
                    [&](const std::string& w) { return haystack.find(w) != std::string::npos; })) {
      rows.push_back(&row);
    }
  }
  std::sort(rows.begin(), rows.end(), order_before);
  return task_list_result(std::move(rows), limit);
}

Json get_task(ServiceState& state, const ToolCaller& caller, const Json& args) {
  // Completion is not checked, so a completed task can be fetched by its id too.
  const Json row = task_or_fail(state, caller.key.workspace_id, required_id(args));
  Json task = task_summary(row);
  task["notes"] = notes_of(row);
  return tool_result(Json{{"task", task}});
}

Json list_projects(ServiceState& state, const ToolCaller& caller, const Json&) {
  Json projects = Json::array();
  for (const auto& [id, row] : rows_of(state, caller.key.workspace_id, "projects")) {
    // Someday projects stay in the list and are told apart by their flag. The answer follows the
    // map, so it is in the order of ids.
    if (completed(row) || flag_of(row, "archived")) continue;
    projects.push_back({{"id", id},
                        {"name", text_of(row, "name")},
                        {"areaId", optional_text(row, "areaId")},
                        {"someday", flag_of(row, "someday")}});
  }
  return tool_result(Json{{"projects", projects}});
}

Json list_areas(ServiceState& state, const ToolCaller& caller, const Json&) {
  Json areas = Json::array();
  for (const auto& [id, row] : rows_of(state, caller.key.workspace_id, "areas")) {
    if (flag_of(row, "archived")) continue;
    areas.push_back({{"id", id}, {"name", text_of(row, "name")}});
  }
  return tool_result(Json{{"areas", areas}});
}

Json list_tags(ServiceState& state, const ToolCaller& caller, const Json&) {
  // The map yields tags in byte order and counts spellings that differ in case apart. A tag
  // carried only by completed rows does not appear.
  std::map<std::string, std::int64_t> counts;
  for (const auto& [id, row] : rows_of(state, caller.key.workspace_id, "items")) {
    if (completed(row)) continue;
    for (const auto& tag : tags_of(row)) ++counts[tag];
  }
  Json tags = Json::array();
  for (const auto& [tag, count] : counts) tags.push_back({{"tag", tag}, {"openTasks", count}});
  return tool_result(Json{{"tags", tags}});
}

// ---- Writes --------------------------------------------------------------------------------

std::string new_task_id() {
  // Builds a random UUID of version 4 and needs 32 hex digits. Digit 12 holds the version, and
  // digit 16 keeps its two low bits under the fixed variant bits: "e" is 14, 14 % 4 is 2, which
  // gives "a".
  std::string hex = random_hex(16);
  hex[12] = '4';
  hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) % 4];
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

// Sets a member of a row and stamps its change time.
void set_member(Json& row, const char* name, const Json& value, const std::string& now) {
  // Changes to a task row go through here so that the member and its time in _fieldTimes never
  // part. The time is renewed even when the value is the same, so callers set only what they mean
  // to change.
  row[name] = value;
  if (!row.contains("_fieldTimes") || !row["_fieldTimes"].is_object()) {
    row["_fieldTimes"] = Json::object();
  }
  row["_fieldTimes"][name] = now;
}

// Removes a member of a row, stamping the time of its removal.
void clear_member(Json& row, const char* name, const std::string& now) {
  // The order matters: setting first leaves the time of removal in _fieldTimes, and erasing then
  // drops only the member itself.
  set_member(row, name, nullptr, now);
  row.erase(name);
}

// The members of a change that may be given on adding or updating, checked.
struct TaskFields {
  // An empty optional means "not given, leave as it is". Where a member can be cleared, that is a
  // given value of its own: null for the deadline and the ids, an empty text for notes, an empty
  // list for tags.
  std::optional<std::string> title;
  std::optional<std::string> notes;
  std::optional<std::string> when;  // "today", "evening", "someday", "anytime" or a day
  std::optional<Json> deadline;     // a day or null
  std::optional<std::vector<std::string>> tags;
  std::optional<Json> project_id;  // an id or null
  std::optional<Json> heading_id;
};

std::optional<Json> nullable_id(const Json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end()) return std::nullopt;
  if (it->is_null()) return Json(nullptr);
  // Has a value at this point, because missing and null have already returned. An empty text is
  // taken as null, so it clears the member.
  const auto id = text_arg(args, name, 200);
  if (id->empty()) return Json(nullptr);
  return Json(*id);
}

// The count is taken before duplicates are dropped, so 51 equal tags are refused. The limits are
// spelled out in the messages and must follow the constants.
std::vector<std::string> checked_tags(const Json& value) {
  if (!value.is_array()) fail(kInvalidParams, "tags must be a list of texts");
  if (value.size() > kMostTags) fail(kInvalidParams, "a task may carry at most 50 tags");
  std::vector<std::string> tags;
  for (const auto& tag : value) {
    if (!tag.is_string()) fail(kInvalidParams, "tags must be a list of texts");
    // " #home " becomes "home": blanks go first, then a single "#". The length is judged on what
    // remains, so a lone "#" is refused as empty.
    std::string text = trimmed(tag.get<std::string>());
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    if (text.empty() || text.size() > kLongestTag) {
      fail(kInvalidParams, "every tag must have 1 to 100 bytes");
    }
    if (std::find(tags.begin(), tags.end(), text) == tags.end()) tags.push_back(text);
  }
  return tags;
}

// Checks the members before the row is touched, so a bad one leaves the task unchanged. Ids are
// checked only for their form here; whether they exist is settled in apply_fields.
TaskFields fields_of(const Json& args) {
  TaskFields fields;
  if (const auto title = text_arg(args, "title", kLongestTitle)) {
    fields.title = trimmed(*title);
    if (fields.title->empty()) fail(kInvalidParams, "title must not be blank");
  }
  fields.notes = text_arg(args, "notes", kLongestNotes);
  if (const auto when = text_arg(args, "when", 20)) {
    if (*when != "today" && *when != "evening" && *when != "someday" && *when != "anytime" &&
        !is_day(*when)) {
      fail(kInvalidParams, "when must be today, evening, someday, anytime or a day YYYY-MM-DD");
    }
    fields.when = *when;
  }
  // Given and null means "remove the deadline", which is why presence is tested apart from the
  // value.
  if (args.contains("deadline")) {
    const std::string day = day_arg(args, "deadline");
    fields.deadline = day.empty() ? Json(nullptr) : Json(day);
  }
  // Unlike a deadline, tags given as null are left alone; an empty list removes them.
  if (args.contains("tags") && !args["tags"].is_null()) fields.tags = checked_tags(args["tags"]);
  fields.project_id = nullable_id(args, "projectId");
  fields.heading_id = nullable_id(args, "headingId");
  return fields;
}

// The handlers that write call this before anything else, so a read-only key is refused before any
// row is looked up. The owner's role is a separate check, made when write_to_feed answers.
void require_writer(const ToolCaller& caller) {
  if (!caller.key.may_write()) {
    fail(kForbidden, "this key may only read: writing tools need a read and write key");
  }
}

// The first state of a project's workflow (the plain one for tasks outside projects) and its
// done state.
std::pair<std::string, std::string> workflow_states(const std::optional<Json>& project) {
  const std::string workflow = project ? text_of(*project, "workflowId") : std::string();
  if (workflow == "linear") return {"backlog", "done"};
  return {"todo", "done"};
}

// An empty id means "no project" and is no failure; any other id must name a live project.
std::optional<Json> project_row(ServiceState& state, const ToolCaller& caller,
                                const std::string& project_id) {
  if (project_id.empty()) return std::nullopt;
  auto row = stored_row(state.db, caller.key.workspace_id, "projects", project_id);
  if (!row || !live(*row)) fail(kNotFound, "no project with the id " + project_id);
  return row;
}

// The heading must belong to the very project given, so callers pass the one the task will have
// after the change.
void check_heading(ServiceState& state, const ToolCaller& caller, const std::string& heading_id,
                   const std::string& project_id) {
  const auto row = stored_row(state.db, caller.key.workspace_id, "headings", heading_id);
  if (!row || !live(*row) || text_of(*row, "projectId") != project_id) {
    fail(kNotFound, "no heading with the id " + heading_id + " in the task's project");
  }
}

// The greatest order key among the open tasks that share the row's place.
std::string last_order(ServiceState& state, const ToolCaller& caller, const Json& row) {
  // Goes over the live rows with the same project, area and parent, completed ones included, and
  // leaves out the row itself. The row must already carry its new place. The result is empty when
  // nothing else is there.
  std::string greatest;
  for (const auto& [id, other] : rows_of(state, caller.key.workspace_id, "items")) {
    if (id == text_of(row, "id")) continue;
    if (text_of(other, "projectId") == text_of(row, "projectId") &&
        text_of(other, "areaId") == text_of(row, "areaId") &&
        text_of(other, "parentId") == text_of(row, "parentId")) {
      greatest = std::max(greatest, text_of(other, "order"));
    }
  }
  return greatest;
}

// Sets all three members each time, so no earlier choice lingers: a task moved from someday to a
// plain day loses its someday flag. "anytime" matches none of the cases and so clears the day and
// both flags.
void apply_when(Json& row, const std::string& when, const std::string& today,
                const std::string& now) {
  const bool someday = when == "someday";
  const bool evening = when == "evening";
  Json day = nullptr;
  if (when == "today" || evening) day = today;
  if (is_day(when)) day = when;
  set_member(row, "scheduledFor", day, now);
  set_member(row, "someday", someday, now);
  set_member(row, "evening", evening, now);
}

// Lays the given fields over the row; answers whether the place (project) changed.
bool apply_fields(ServiceState& state, const ToolCaller& caller, Json& row,
                  const TaskFields& fields, const std::string& today, const std::string& now) {
  // Fields that were not given are skipped and keep their earlier stamps.
  if (fields.title) set_member(row, "title", *fields.title, now);
  if (fields.notes) {
    if (fields.notes->empty()) {
      clear_member(row, "body", now);
    } else {
      set_member(row, "body", notes_doc(*fields.notes), now);
    }
  }
  if (fields.when) apply_when(row, *fields.when, today, now);
  if (fields.deadline) set_member(row, "dueAt", *fields.deadline, now);
  if (fields.tags) set_member(row, "tags", *fields.tags, now);
  bool moved = false;
  if (fields.project_id) {
    const std::string project =
        fields.project_id->is_null() ? "" : fields.project_id->get<std::string>();
    // Called only for its check: it throws when the project does not exist, before the row takes
    // the id.
    project_row(state, caller, project);
    // Compared before the next line overwrites the old project. Naming the project the task is
    // already in is no move.
    moved = project != text_of(row, "projectId");
    set_member(row, "projectId", project.empty() ? Json(nullptr) : Json(project), now);
    // The old heading belongs to the old project, so a move without a new heading drops it.
    if (moved && !fields.heading_id) set_member(row, "headingId", nullptr, now);
  }
  if (fields.heading_id) {
    const std::string heading =
        fields.heading_id->is_null() ? "" : fields.heading_id->get<std::string>();
    // Must follow the project step, so that the heading is checked against the project the row has
    // just been given.
    if (!heading.empty()) check_heading(state, caller, heading, text_of(row, "projectId"));
    set_member(row, "headingId", heading.empty() ? Json(nullptr) : Json(heading), now);
  }
  return moved;
}

// The common end of the writing tools. It takes the complete row and sends it as one change, with
// now as the time of both the row and its updatedAt member.
Json write_task(ServiceState& state, const ToolCaller& caller, Json row, const std::string& now) {
  set_member(row, "updatedAt", now, now);
  const std::string id = text_of(row, "id");
  const Json change{{"table", "items"}, {"id", id}, {"data", row}, {"updatedAt", now}};
  const FeedWrite write = write_to_feed(state, caller.key.workspace_id, caller.role, caller.user,
                                        Json::array({change}));
  // The key may write, yet the role or user behind it can still be refused by the feed; that ends
  // as forbidden, with the feed's reason.
  if (write.refusal)
    fail(kForbidden, "the key owner's role does not allow this: " + *write.refusal);
  // Read back so that the answer shows the stored row, not merely the one sent; the sent row
  // stands in if none is found.
  const auto stored = stored_row(state.db, caller.key.workspace_id, "items", id);
  Json task = task_summary(stored.value_or(row));
  task["notes"] = notes_of(stored.value_or(row));
  return tool_result(Json{{"task", task}});
}

Json add_task(ServiceState& state, const ToolCaller& caller, const Json& args) {
  require_writer(caller);
  const std::string today = today_of(state, args);
  const std::int64_t offset =
      integer_arg(args, "utcOffsetMinutes", 0, -kMostOffsetMinutes, kMostOffsetMinutes);
  TaskFields fields = fields_of(args);
  std::optional<std::string> remind_at;
  if (const auto text = text_arg(args, "text", kLongestTitle); text && !trimmed(*text).empty()) {
    const CaptureReading reading = read_capture_line(trimmed(*text));
    // Explicit fields were read first, so the task line fills only the gaps.
    if (!fields.title) fields.title = reading.title;
    if (!fields.tags && !reading.tags.empty()) fields.tags = reading.tags;
    // The user's minute of the day: at 22:30 UTC with an offset of 180, 1350 + 180 = 1530, and
    // modulo 1440 that is 90, or 01:30. Adding a day before the second modulo keeps the result
    // from being negative.
    const int local_minutes = static_cast<int>(
        ((state.clock.now_ms() / 60000 + offset) % (24 * 60) + 24 * 60) % (24 * 60));
    const std::optional<std::string> day = capture_day(reading, today, local_minutes);
    // Someday beats a day read from the line. "evening" stands for this evening in apply_when, so
    // an evening on another day is kept as that day alone.
    if (!fields.when) {
      if (reading.someday)
        fields.when = "someday";
      else if (reading.evening && day == today)
        fields.when = "evening";
      else if (day)
        fields.when = *day;
    }
    // A reminder needs both a day and a time. 09:00 is 540 minutes; with an offset of 180 it is
    // stored as 06:00 UTC of that day.
    if (reading.minutes && day) {
      const auto local = std::chrono::sys_days(day_of(*day)) +
                         std::chrono::minutes(*reading.minutes) - std::chrono::minutes(offset);
      remind_at = iso_from_ms(
          std::chrono::duration_cast<std::chrono::milliseconds>(local.time_since_epoch()).count());
    }
  }
  // Reached also when the line held nothing but tags or a day and so left no title.
  if (!fields.title || fields.title->empty()) fail(kInvalidParams, "give the task's text or title");

  const std::string now = iso_from_ms(state.clock.now_ms());
  Json row{{"id", new_task_id()}};
  // Loaded ahead of the defaults because the first state depends on the project's workflow.
  const std::optional<Json> project =
      fields.project_id && !fields.project_id->is_null()
          ? project_row(state, caller, fields.project_id->get<std::string>())
          : std::nullopt;
  const std::vector<std::pair<const char*, Json>> defaults = {
      {"type", "task"},
      {"areaId", nullptr},
      {"projectId", nullptr},
      {"parentId", nullptr},
      {"state", workflow_states(project).first},
      {"source", "manual"},
      {"createdBy", "user"},
      {"createdAt", now}};
  // The defaults go in before the given fields, so that a given project replaces the null set
  // here.
  for (const auto& [name, value] : defaults) set_member(row, name, value, now);
  apply_fields(state, caller, row, fields, today, now);
  // Inbox and order are worked out from the finished place and day, so both must come after
  // apply_fields.
  set_member(row, "inbox", in_inbox(row), now);
  set_member(row, "order", order_key_after(last_order(state, caller, row)), now);
  if (remind_at) {
    set_member(row, "reminders", Json::array({{{"id", new_task_id()}, {"at", *remind_at}}}), now);
  }
  return write_task(state, caller, std::move(row), now);
}

Json update_task(ServiceState& state, const ToolCaller& caller, const Json& args) {
  require_writer(caller);
  Json row = task_or_fail(state, caller.key.workspace_id, required_id(args));
  const TaskFields fields = fields_of(args);
  const std::string now = iso_from_ms(state.clock.now_ms());
  // Changes only the copy in memory; a failure inside it leaves the stored task as it was.
  const bool moved = apply_fields(state, caller, row, fields, today_of(state, args), now);
  // Only these fields can change whether a task is in the inbox. After a mere change of title the
  // stored flag stays, even where it differs from what in_inbox would say.
  if (fields.project_id || fields.when || fields.deadline)
    set_member(row, "inbox", in_inbox(row), now);
  // A task that changes project goes to the end of its new one; otherwise its position is kept.
  if (moved) set_member(row, "order", order_key_after(last_order(state, caller, row)), now);
  return write_task(state, caller, std::move(row), now);
}

Json set_completion(ServiceState& state, const ToolCaller& caller, const Json& args, bool done) {
  require_writer(caller);
  Json row = task_or_fail(state, caller.key.workspace_id, required_id(args));
  const std::string now = iso_from_ms(state.clock.now_ms());
  const std::string project_id = text_of(row, "projectId");
  // Looked up without project_row, so a task whose project is gone can still be completed or
  // reopened; it then uses the plain states.
  const auto project = project_id.empty()
                           ? std::nullopt
                           : stored_row(state.db, caller.key.workspace_id, "projects", project_id);
  const auto [first, finished] = workflow_states(project);
  // Completing a completed task keeps its first completion time, and reopening an open one keeps
  // its state. The row is still written in both cases, with a new updatedAt.
  if (done && !completed(row)) {
    set_member(row, "completedAt", now, now);
    set_member(row, "state", finished, now);
  } else if (!done && completed(row)) {
    clear_member(row, "completedAt", now);
    // Reopening returns to the first state of the workflow; the state held before completion is
    // not remembered.
    set_member(row, "state", first, now);
  }
  return write_task(state, caller, std::move(row), now);
}

using Tool = Json (*)(ServiceState&, const ToolCaller&, const Json&);

Json complete_task(ServiceState& state, const ToolCaller& caller, const Json& args) {
  return set_completion(state, caller, args, true);
}

Json reopen_task(ServiceState& state, const ToolCaller& caller, const Json& args) {
  return set_completion(state, caller, args, false);
}

// Built once, on first use, and shared by all later calls.
const std::map<std::string, Tool>& tools() {
  static const std::map<std::string, Tool> kTools = {
      {"list_tasks", list_tasks},   {"search_tasks", search_tasks},
      {"get_task", get_task},       {"add_task", add_task},
      {"update_task", update_task}, {"complete_task", complete_task},
      {"reopen_task", reopen_task}, {"list_projects", list_projects},
      {"list_areas", list_areas},   {"list_tags", list_tags},
  };
  return kTools;
}

}  // namespace

ToolOutcome call_tool(ServiceState& state, const ToolCaller& caller, const std::string& name,
                      const Json& arguments) {
  const auto found = tools().find(name);
  if (found == tools().end())
    return {nullptr, ToolFailure{kInvalidParams, "unknown tool: " + name}};
  // The handlers look members up by name and count on an object; a call without arguments must
  // therefore pass an empty object.
  if (!arguments.is_object()) {
    return {nullptr, ToolFailure{kInvalidParams, "arguments must be an object"}};
  }
  // Only CallFailure becomes an answer here; any other exception passes on to the caller of
  // call_tool.
  try {
    return {found->second(state, caller, arguments), std::nullopt};
  } catch (const CallFailure& failure) {
    return {nullptr, ToolFailure{failure.code, failure.message}};
  }
}

}  // namespace quoma::service
