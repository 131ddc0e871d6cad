// Notices a push sends to other members' notification inboxes: an item newly assigned to them,
// and a comment that newly mentions them. Each is sent once (a digest of what it is about is
// kept), and never to the member who made the change.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "database.h"
#include "field_merge.h"

namespace quoma::service {

// What the pushed rows held before the push: the items' assignees and the comments' mentions.
struct NoticeBaseline {
  std::map<std::string, std::string> assignees;
  std::map<std::string, std::set<std::string>> mentions;
};

NoticeBaseline notice_baseline(Database& db, const std::string& workspace_id, const Json& changes);

struct NoticeActor {
  std::string user_id;
  std::string name;
};

// Sends the notices the stored rows now call for; answers how many were sent.
int send_work_notices(Database& db, const std::string& workspace_id, const NoticeActor& actor,
                      const Json& changes, const NoticeBaseline& baseline, std::int64_t now_ms);

}  // namespace quoma::service
