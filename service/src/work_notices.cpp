/*
 * Works out which members a push should notify by comparing rows before and after it. The caller
 * takes notice_baseline before the push is written and hands it to send_work_notices afterwards,
 * with the same changes. The second call reads the stored rows again, so notices follow what the
 * merge kept rather than what the device sent. A digest in sent_notices stops a notice from going
 * out twice.
 */
#include "work_notices.h"

#include "crypto.h"
#include "notification_inbox.h"
#include "sync_feed.h"
#include "text_rules.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

constexpr std::size_t kMaxExcerptBytes = 200;

// Missing members and members of another type both read as an empty text, so callers need no type
// checks of their own.
std::string text_member(const Json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Walks the nested document in depth, through arrays and each node's "content". The set folds
// repeated mentions of one person into one id, and mentions without a text id are passed over.
void collect_mentions(const Json& node, std::set<std::string>& ids) {
  if (node.is_array()) {
    for (const auto& child : node) collect_mentions(child, ids);
    return;
  }
  if (!node.is_object()) return;
  if (text_member(node, "type") == "mention") {
    const auto attrs = node.find("attrs");
    if (attrs != node.end() && attrs->is_object()) {
      const std::string id = text_member(*attrs, "id");
      if (!id.empty()) ids.insert(id);
    }
  }
  const auto content = node.find("content");
  if (content != node.end()) collect_mentions(*content, ids);
}

std::set<std::string> mentions_in(const Json& comment) {
  std::set<std::string> ids;
  const auto body = comment.find("body");
  if (body != comment.end()) collect_mentions(*body, ids);
  return ids;
}

void collect_text(const Json& node, std::string& out) {
  // Stops gathering once there is enough for an excerpt. The last piece added may still run past
  // the limit, so the result has to go through excerpt.
  if (out.size() >= kMaxExcerptBytes) return;
  if (node.is_array()) {
    for (const auto& child : node) collect_text(child, out);
    return;
  }
  if (!node.is_object()) return;
  if (text_member(node, "type") == "text") {
    // Keeps neighbouring text nodes apart: "Hello" and "world" become "Hello world", and a piece
    // already ending in a space gets no second one.
    if (!out.empty() && out.back() != ' ') out += ' ';
    out += text_member(node, "text");
  }
  const auto content = node.find("content");
  if (content != node.end()) collect_text(*content, out);
}

// Cuts the text to the excerpt length without splitting a UTF-8 sequence.
std::string excerpt(std::string text) {
  if (text.size() <= kMaxExcerptBytes) return text;
  // Steps back while the first byte to be dropped is a UTF-8 continuation byte. If a two-byte
  // character starts at byte 199, the cut moves from 200 to 199 and the whole character goes. The
  // ellipsis is added on top of the limit.
  std::size_t end = kMaxExcerptBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "…";
}

std::string item_url(const std::string& workspace_id, const std::string& item_id) {
  return "/shared/" + encode_uri_component(workspace_id) + "/item/" + encode_uri_component(item_id);
}

// True the first time a notice with this digest is sent.
bool first_time(Database& db, const std::string& about, std::int64_t now_ms) {
  auto insert = db.prepare(
      "INSERT INTO sent_notices(notice_key, sent_at) VALUES(?, ?) "
      "ON CONFLICT(notice_key) DO NOTHING RETURNING notice_key");
  insert.bind(1, sha256_hex(about)).bind(2, now_ms);
  const bool inserted = insert.step();
  insert.run();
  return inserted;
}

}  // namespace

// Must run before the push is written, or old and new values would be the same and no notice would
// be due.
NoticeBaseline notice_baseline(Database& db, const std::string& workspace_id, const Json& changes) {
  NoticeBaseline baseline;
  for (const auto& change : changes) {
    const std::string table = change["table"].get<std::string>();
    if (table != "items" && table != "comments") continue;
    const std::string id = change["id"].get<std::string>();
    const auto stored = stored_row(db, workspace_id, table, id);
    if (table == "items") {
      // A row not stored yet counts as unassigned, so a new item that arrives with an assignee is
      // seen as a change. Comments get an empty set for the same reason.
      baseline.assignees[id] = stored ? text_member(*stored, "assigneeId") : std::string();
    } else {
      baseline.mentions[id] = stored ? mentions_in(*stored) : std::set<std::string>();
    }
  }
  return baseline;
}

int send_work_notices(Database& db, const std::string& workspace_id, const NoticeActor& actor,
                      const Json& changes, const NoticeBaseline& baseline, std::int64_t now_ms) {
  int sent = 0;
  const auto notify = [&](const std::string& user_id, const std::string& about,
                          const std::string& title, const std::string& body,
                          const std::string& url) {
    // The order matters: first_time records the digest as it checks it, so it comes last. A notice
    // dropped because the user is not a member then does not use up its digest.
    if (user_id.empty() || user_id == actor.user_id || !is_member(db, workspace_id, user_id) ||
        !first_time(db, about, now_ms)) {
      return;
    }
    add_notification(db, {user_id, title, body.empty() ? std::nullopt : std::optional(body), url},
                     now_ms);
    ++sent;
  };
  for (const auto& change : changes) {
    const std::string table = change["table"].get<std::string>();
    const std::string id = change["id"].get<std::string>();
    if (table == "items" && baseline.assignees.count(id)) {
      const auto stored = stored_row(db, workspace_id, table, id);
      // A row that is gone or has moved to another workspace has nothing here to link to.
      if (!stored || is_moved_marker(*stored)) continue;
      const std::string assignee = text_member(*stored, "assigneeId");
      // Clearing the assignee passes this test, but notify then drops the empty user id.
      if (assignee == baseline.assignees.at(id)) continue;
      // The assignment time is part of the digest, so giving a task to someone again later
      // produces a fresh notice, while a repeated push of the same assignment does not. Rows
      // without per-field times fall back to the time of the whole row.
      const auto times = stored->find("_fieldTimes");
      const std::string assigned_at = times != stored->end() && times->is_object()
                                          ? text_member(*times, "assigneeId")
                                          : text_member(*stored, "updatedAt");
      notify(assignee, "assigned|" + workspace_id + "|" + id + "|" + assignee + "|" + assigned_at,
             actor.name + " assigned you a task", excerpt(text_member(*stored, "title")),
             item_url(workspace_id, id));
    } else if (table == "comments" && baseline.mentions.count(id)) {
      const auto stored = stored_row(db, workspace_id, table, id);
      if (!stored || is_moved_marker(*stored)) continue;
      std::string text;
      collect_text(stored->value("body", Json()), text);
      for (const auto& mentioned : mentions_in(*stored)) {
        // Editing a comment notifies only people it did not mention before. The digest carries no
        // time, so removing a mention and adding it back later sends nothing more.
        if (baseline.mentions.at(id).count(mentioned)) continue;
        notify(mentioned, "mentioned|" + workspace_id + "|" + id + "|" + mentioned,
               actor.name + " mentioned you in a comment", excerpt(text),
               item_url(workspace_id, text_member(*stored, "itemId")));
      }
    }
  }
  return sent;
}

}  // namespace quoma::service
