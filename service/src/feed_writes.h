// A change set written into a workspace's feed for a member, as a device's push writes it: the
// role's rights checked first, the merge, then the members' change streams and work notices.
#pragma once

#include <optional>
#include <string>

#include "accounts.h"
#include "service_state.h"
#include "sync_feed.h"

namespace quoma::service {

struct FeedWrite {
  std::optional<std::string> refusal;  // why nothing was written, when the role may not
  PushResult result;
};

FeedWrite write_to_feed(ServiceState& state, const std::string& workspace_id,
                        const std::string& role, const User& user, const Json& changes);

}  // namespace quoma::service
