// The per-workspace change feed. Every accepted row is stored whole, merged field by field with
// the stored version, and gets the next sequence number of its workspace; a pull returns the
// latest version of every row whose sequence number is above the cursor, in sequence order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "field_merge.h"

namespace quoma::service {

inline constexpr std::size_t kPageSize = 500;  // rows of a pull page at most
inline constexpr std::size_t kPageBytes =
    4 * 1024 * 1024;  // its text, but never fewer than one row
inline constexpr std::size_t kMaxPushChanges = 500;
// A pull page's statement: a workspace's rows above a sequence number, in sequence order, at most
// as many as asked. The feed's index on (workspace, sequence) holds them in just that order.
inline constexpr const char* kPullPageStatement =
    "SELECT tbl, id, data, seq FROM rows WHERE workspace_id = ? AND seq > ? ORDER BY seq LIMIT ?";

// The synced tables, in the client's list order.
const std::vector<std::string>& synced_tables();
bool is_synced_table(const std::string& table);

struct PushResult {
  std::int64_t applied = 0;
  std::int64_t cursor = 0;
  Json conflicts = Json::array();
  bool advanced = false;  // the feed moved: some stored row changed
};

// A page of the feed, its changes already written as the JSON list the pull answers with: the
// stored row texts go into it as they are, without being parsed and written again.
struct PullPage {
  std::string changes_text = "[]";  // [{"table", "id", "data"}, ...]
  std::size_t count = 0;
  std::int64_t cursor = 0;
  bool has_more = false;
};

struct FeedRow {
  std::string table;
  std::string id;
  std::int64_t seq = 0;
  Json data;
};

// Checks the shape of a push body; the text names the first fault.
std::optional<std::string> push_shape_error(const Json& body);

// Merges every change of a well-formed push into the workspace's feed in one transaction.
PushResult push_changes(Database& db, const std::string& workspace_id, const Json& changes);

PullPage pull_changes(Database& db, const std::string& workspace_id, std::int64_t since);

std::optional<Json> stored_row(Database& db, const std::string& workspace_id,
                               const std::string& table, const std::string& id);

std::vector<FeedRow> feed_dump(Database& db, const std::string& workspace_id);

// Takes the workspace feed's write lock until the caller's transaction ends and answers its last
// sequence number. A unit of work that writes the feeds of two workspaces takes both locks first,
// in the order of their ids, so that two such units never wait on each other.
std::int64_t lock_feed(Database& db, const std::string& workspace_id);

// Stores the rows as they are, each with the next sequence number of the workspace, inside the
// caller's transaction; answers the feed's new last sequence number.
std::int64_t replace_rows(Database& db, const std::string& workspace_id,
                          const std::vector<FeedRow>& rows);

// A row that moved to another workspace leaves this marker behind, which tells the devices of the
// old workspace to drop their copy.
bool is_moved_marker(const Json& data);

}  // namespace quoma::service
