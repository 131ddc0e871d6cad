#include "sync_feed.h"

#include <algorithm>

namespace quoma::service {
namespace {

constexpr std::size_t kMaxIdLength = 200;

Json change_json(const std::string& table, const std::string& id, Json data) {
  return Json{{"table", table}, {"id", id}, {"data", std::move(data)}};
}

// Faults of one row that refuse that row alone.
bool row_acceptable(const std::string& id, const Json& data) {
  const auto data_id = data.find("id");
  if (data_id != data.end() && (!data_id->is_string() || data_id->get<std::string>() != id)) {
    return false;
  }
  const auto updated = data.find("updatedAt");
  if (updated == data.end() || !updated->is_string() || updated->get<std::string>().empty()) {
    return false;
  }
  const auto times = data.find("_fieldTimes");
  if (times != data.end()) {
    if (!times->is_object()) return false;
    for (const auto& [name, time] : times->items()) {
      if (!time.is_string()) return false;
    }
  }
  return true;
}

// Appends a text as a JSON string; texts without characters that need escaping, as ids and table
// names are, go in as they are.
void append_json_text(std::string& out, std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
  if (!plain) {
    out += compact_text(Json(std::string(text)));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// The workspace's last sequence number, read under the workspace row's write lock, which the
// push holds until it commits. A pull pages by sequence number, so it must never see a number
// while a smaller one can still commit: taking the numbers under this lock makes the pushes of
// one workspace commit one after the other in the order of their numbers, on one instance or on
// many sharing a database. (SQLite's write transaction holds every writer off already; on
// PostgreSQL the UPDATE takes the row lock and, having waited for it, reads the row the previous
// push committed.)
std::int64_t locked_last_seq(Database& db, const std::string& workspace_id) {
  auto query =
      db.prepare("UPDATE workspaces SET last_seq = last_seq WHERE id = ? RETURNING last_seq");
  query.bind(1, workspace_id);
  const std::int64_t seq = query.step() ? query.integer(0) : 0;
  query.run();
  return seq;
}

}  // namespace

const std::vector<std::string>& synced_tables() {
  static const std::vector<std::string> kTables = {
      "areas",       "projects", "headings",  "items",    "comments",
      "attachments", "assets",   "workflows", "activity", "reminders"};
  return kTables;
}

bool is_synced_table(const std::string& table) {
  const auto& tables = synced_tables();
  return std::find(tables.begin(), tables.end(), table) != tables.end();
}

std::optional<std::string> push_shape_error(const Json& body) {
  if (!body.is_object()) return "body must be a JSON object";
  const auto changes = body.find("changes");
  if (changes == body.end() || !changes->is_array()) return "changes must be a list";
  if (changes->size() > kMaxPushChanges) return "too many changes in one push";
  for (const auto& change : *changes) {
    if (!change.is_object()) return "every change must be an object";
    const auto table = change.find("table");
    if (table == change.end() || !table->is_string()) return "change.table must be a text";
    if (!is_synced_table(table->get<std::string>())) {
      return "unknown table: " + table->get<std::string>();
    }
    const auto id = change.find("id");
    if (id == change.end() || !id->is_string() || id->get<std::string>().empty() ||
        id->get<std::string>().size() > kMaxIdLength) {
      return "change.id must be a non-empty text";
    }
    const auto data = change.find("data");
    if (data == change.end() || !data->is_object()) return "change.data must be an object";
  }
  return std::nullopt;
}

std::optional<Json> stored_row(Database& db, const std::string& workspace_id,
                               const std::string& table, const std::string& id) {
  auto query = db.prepare("SELECT data FROM rows WHERE workspace_id = ? AND tbl = ? AND id = ?");
  query.bind(1, workspace_id).bind(2, table).bind(3, id);
  if (!query.step()) return std::nullopt;
  return Json::parse(query.text(0));
}

PushResult push_changes(Database& db, const std::string& workspace_id, const Json& changes) {
  PushResult result;
  Transaction transaction(db);
  // The statements are made once per push; the feed's sequence is counted here and stored once.
  const std::int64_t first_seq = locked_last_seq(db, workspace_id);
  std::int64_t seq = first_seq;
  auto select = db.prepare("SELECT data FROM rows WHERE workspace_id = ? AND tbl = ? AND id = ?");
  auto upsert = db.prepare(
      "INSERT INTO rows(workspace_id, tbl, id, data, seq) VALUES(?, ?, ?, ?, ?) "
      "ON CONFLICT(workspace_id, tbl, id) DO UPDATE SET data = excluded.data, "
      "seq = excluded.seq");
  for (const auto& change : changes) {
    const std::string table = change["table"].get<std::string>();
    const std::string id = change["id"].get<std::string>();
    const Json& incoming = change["data"];
    select.reset().bind(1, workspace_id).bind(2, table).bind(3, id);
    const std::optional<Json> stored =
        select.step() ? std::optional<Json>(Json::parse(select.text_view(0))) : std::nullopt;
    // A row that moved away is not written back here: the answer hands the device the marker,
    // which removes its copy.
    if (!row_acceptable(id, incoming) || (stored && is_moved_marker(*stored))) {
      if (stored) result.conflicts.push_back(change_json(table, id, *stored));
      continue;
    }
    ++result.applied;
    const Json merged = stored ? merge_rows(*stored, incoming) : incoming;
    if (!stored || !deep_equal(merged, *stored)) {
      upsert.reset()
          .bind(1, workspace_id)
          .bind(2, table)
          .bind(3, id)
          .bind(4, compact_text(merged))
          .bind(5, ++seq)
          .run();
    }
    if (!deep_equal(merged, incoming)) result.conflicts.push_back(change_json(table, id, merged));
  }
  if (seq != first_seq) {
    db.prepare("UPDATE workspaces SET last_seq = ? WHERE id = ?")
        .bind(1, seq)
        .bind(2, workspace_id)
        .run();
    db.announce_change(workspace_id, seq);
    db.wrote_feed_rows(seq - first_seq);
    result.advanced = true;
  }
  result.cursor = seq;
  transaction.commit();
  return result;
}

PullPage pull_changes(Database& db, const std::string& workspace_id, std::int64_t since) {
  PullPage page;
  page.cursor = since;
  auto query = db.prepare(kPullPageStatement);
  query.bind(1, workspace_id).bind(2, since).bind(3, static_cast<std::int64_t>(kPageSize + 1));
  std::string& text = page.changes_text;
  text = "[";
  while (query.step()) {
    const bool over_bytes = page.count > 0 && text.size() + query.text_view(2).size() > kPageBytes;
    if (page.count == kPageSize || over_bytes) {
      page.has_more = true;
      break;
    }
    if (page.count > 0) text += ',';
    text += R"({"table":)";
    append_json_text(text, query.text_view(0));
    text += R"(,"id":)";
    append_json_text(text, query.text_view(1));
    text += R"(,"data":)";
    text += query.text_view(2);
    text += '}';
    page.cursor = query.integer(3);
    ++page.count;
  }
  text += ']';
  return page;
}

std::vector<FeedRow> feed_dump(Database& db, const std::string& workspace_id) {
  auto query =
      db.prepare("SELECT tbl, id, seq, data FROM rows WHERE workspace_id = ? ORDER BY seq");
  query.bind(1, workspace_id);
  std::vector<FeedRow> rows;
  while (query.step()) {
    rows.push_back({query.text(0), query.text(1), query.integer(2), Json::parse(query.text(3))});
  }
  return rows;
}

std::int64_t lock_feed(Database& db, const std::string& workspace_id) {
  return locked_last_seq(db, workspace_id);
}

std::int64_t replace_rows(Database& db, const std::string& workspace_id,
                          const std::vector<FeedRow>& rows) {
  std::int64_t seq = locked_last_seq(db, workspace_id);
  if (rows.empty()) return seq;
  auto upsert = db.prepare(
      "INSERT INTO rows(workspace_id, tbl, id, data, seq) VALUES(?, ?, ?, ?, ?) "
      "ON CONFLICT(workspace_id, tbl, id) DO UPDATE SET data = excluded.data, "
      "seq = excluded.seq");
  for (const auto& row : rows) {
    upsert.reset()
        .bind(1, workspace_id)
        .bind(2, row.table)
        .bind(3, row.id)
        .bind(4, compact_text(row.data))
        .bind(5, ++seq)
        .run();
  }
  db.prepare("UPDATE workspaces SET last_seq = ? WHERE id = ?")
      .bind(1, seq)
      .bind(2, workspace_id)
      .run();
  db.announce_change(workspace_id, seq);
  db.wrote_feed_rows(static_cast<std::int64_t>(rows.size()));
  return seq;
}

bool is_moved_marker(const Json& data) {
  const auto moved = data.find("movedTo");
  return moved != data.end() && moved->is_string();
}

}  // namespace quoma::service
