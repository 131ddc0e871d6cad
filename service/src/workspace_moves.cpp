/*
 * Moves a project or an area, with everything beneath it, from one workspace to another in one
 * transaction. It loads the source's live rows, works out the ids that belong to the subtree table
 * by table, then writes the rows to the target and leaves markers in their place at the source.
 * Stored files follow by having their keys rewritten. Ids stay the same, so references between the
 * moved rows still hold.
 */
#include "workspace_moves.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "clock.h"
#include "object_storage.h"
#include "sync_feed.h"

namespace quoma::service {
namespace {

using Ids = std::set<std::string>;

std::string text_member(const Json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The live (not moved away) rows of one table of the workspace, by id.
std::map<std::string, Json> rows_of(Database& db, const std::string& workspace_id,
                                    const std::string& table) {
  auto query = db.prepare("SELECT id, data FROM rows WHERE workspace_id = ? AND tbl = ?");
  query.bind(1, workspace_id).bind(2, table);
  std::map<std::string, Json> rows;
  // Markers left by an earlier move are skipped, so a row that already went elsewhere is not moved
  // again.
  while (query.step()) {
    Json data = Json::parse(query.text_view(1));
    if (!is_moved_marker(data)) rows.emplace(query.text(0), std::move(data));
  }
  return rows;
}

// Adds to `ids` every row whose `member` names one of `ids`, until nothing more joins.
void close_over(const std::map<std::string, Json>& rows, const char* member, Ids& ids) {
  // Rows come in id order, so a child may be visited before its parent has joined. With a under b
  // and b under c, starting from c, the first pass adds b and the second adds a. The set only
  // grows, so even a cycle of parents ends.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [id, data] : rows) {
      if (!ids.count(id) && ids.count(text_member(data, member))) {
        ids.insert(id);
        grew = true;
      }
    }
  }
}

// The ids of `rows` whose member is one of `ids` (of either member when two are given).
Ids referring(const std::map<std::string, Json>& rows, const char* member, const Ids& ids,
              const char* other = nullptr, const Ids& other_ids = {}) {
  Ids found;
  for (const auto& [id, data] : rows) {
    if (ids.count(text_member(data, member)) ||
        (other != nullptr && other_ids.count(text_member(data, other)))) {
      found.insert(id);
    }
  }
  return found;
}

// Rewrites the key and the owner of each object's record. A record with no thumbnail, or no file
// at all, matches no row and is passed over.
void move_objects(Database& db, const std::string& source, const std::string& target,
                  const std::string& kind, const Ids& record_ids) {
  auto rekey = db.prepare("UPDATE objects SET key = ?, workspace_id = ? WHERE key = ?");
  for (const auto& record_id : record_ids) {
    for (const char* variant : {"full", "thumb"}) {
      rekey.reset()
          .bind(1, object_key({target, kind, record_id, variant}))
          .bind(2, target)
          .bind(3, object_key({source, kind, record_id, variant}))
          .run();
    }
  }
}

}  // namespace

bool is_move_root_table(const std::string& table) {
  return table == "projects" || table == "areas";
}

MoveResult move_subtree(Database& db, const std::string& source_workspace_id,
                        const std::string& target_workspace_id, const std::string& root_table,
                        const std::string& root_id, std::int64_t now_ms) {
  Transaction transaction(db);
  // Both feeds are locked in the order of their ids, whichever is the source. Two moves in
  // opposite directions between the same workspaces then wait for each other instead of
  // deadlocking.
  lock_feed(db, std::min(source_workspace_id, target_workspace_id));
  lock_feed(db, std::max(source_workspace_id, target_workspace_id));

  std::map<std::string, std::map<std::string, Json>> tables;
  for (const char* table : {"areas", "projects", "headings", "items", "comments", "attachments",
                            "assets", "activity"}) {
    tables[table] = rows_of(db, source_workspace_id, table);
  }
  // An unknown or already moved root ends the call before any row is written.
  if (!tables[root_table].count(root_id)) return {};

  std::map<std::string, Ids> chosen;
  // References into a std::map stay valid as more tables are added to it below.
  Ids& areas = chosen["areas"];
  Ids& projects = chosen["projects"];
  if (root_table == "areas") {
    areas.insert(root_id);
    // Nested areas must be complete before projects are matched against them, just as projects
    // must be complete before headings and items.
    close_over(tables["areas"], "parentId", areas);
    projects = referring(tables["projects"], "areaId", areas);
  } else {
    projects.insert(root_id);
  }
  // Subprojects join through their parent, whatever area they name themselves.
  close_over(tables["projects"], "parentId", projects);
  chosen["headings"] = referring(tables["headings"], "projectId", projects);
  Ids& items = chosen["items"];
  // Items may hang from a project or directly from an area. With a project as root the area set is
  // empty and that half matches nothing.
  items = referring(tables["items"], "projectId", projects, "areaId", areas);
  close_over(tables["items"], "parentId", items);
  chosen["comments"] = referring(tables["comments"], "itemId", items);
  // Comments have to be chosen by now, since an attachment can belong to a comment as well as to
  // an item.
  chosen["attachments"] =
      referring(tables["attachments"], "itemId", items, "commentId", chosen["comments"]);
  chosen["assets"] = referring(tables["assets"], "projectId", projects, "areaId", areas);
  // Activity can be about an item, a project or an area, so the three id sets are joined for one
  // lookup.
  Ids subjects = items;
  subjects.insert(projects.begin(), projects.end());
  subjects.insert(areas.begin(), areas.end());
  chosen["activity"] = referring(tables["activity"], "subjectId", subjects);

  std::vector<FeedRow> moved;
  std::vector<FeedRow> markers;
  const std::string now = iso_from_ms(now_ms);
  for (const auto& [table, ids] : chosen) {
    for (const auto& id : ids) {
      moved.push_back({table, id, 0, tables[table][id]});
      // The marker replaces the whole row and keeps just its id, the new workspace and the time,
      // so none of the old content stays in the source's row.
      markers.push_back(
          {table, id, 0, Json{{"id", id}, {"movedTo", target_workspace_id}, {"updatedAt", now}}});
    }
  }
  replace_rows(db, target_workspace_id, moved);
  replace_rows(db, source_workspace_id, markers);
  move_objects(db, source_workspace_id, target_workspace_id, "attachments", chosen["attachments"]);
  move_objects(db, source_workspace_id, target_workspace_id, "assets", chosen["assets"]);
  transaction.commit();
  // The count covers rows of all tables, the root included: a project with two items and one
  // comment gives 4.
  return {true, static_cast<std::int64_t>(moved.size())};
}

}  // namespace quoma::service
