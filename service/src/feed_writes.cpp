/*
 * Runs one change set through the role check, the merge and the notifications, stopping early on a
 * refusal or when the merge did not advance the feed.
 */
#include "feed_writes.h"

#include "work_notices.h"
#include "workspace_roles.h"
#include "workspaces.h"

namespace quoma::service {

FeedWrite write_to_feed(ServiceState& state, const std::string& workspace_id,
                        const std::string& role, const User& user, const Json& changes) {
  FeedWrite write;
  write.refusal = push_refusal(state.db, workspace_id, role, user.id, changes);
  if (write.refusal) return write;
  // Read before push_changes writes; taken later, it would already show the new state.
  const NoticeBaseline baseline = notice_baseline(state.db, workspace_id, changes);
  write.result = push_changes(state.db, workspace_id, changes);
  if (write.result.advanced) {
    state.streams.notify_changed(member_ids(state.db, workspace_id), workspace_id);
    const NoticeActor actor{user.id, user.display_name.value_or(user.email)};
    send_work_notices(state.db, workspace_id, actor, changes, baseline, state.clock.now_ms());
  }
  return write;
}

}  // namespace quoma::service
