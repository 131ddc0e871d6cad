// Moves a project or an area with everything under it from one workspace's feed to another's, in
// one transaction and keeping every id: the rows go into the target's feed as they are, the
// source's feed keeps a marker for each (`movedTo`), and the stored files of its attachments and
// icons move with them.
#pragma once

#include <cstdint>
#include <string>

#include "database.h"

namespace quoma::service {

// The tables a move root may come from.
bool is_move_root_table(const std::string& table);

struct MoveResult {
  bool root_found = false;  // false: nothing was moved
  std::int64_t moved = 0;   // rows moved, the root's included
};

MoveResult move_subtree(Database& db, const std::string& source_workspace_id,
                        const std::string& target_workspace_id, const std::string& root_table,
                        const std::string& root_id, std::int64_t now_ms);

}  // namespace quoma::service
