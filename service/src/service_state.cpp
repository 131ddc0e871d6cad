/*
 * Keeps mails and the minimum build each behind a mutex, and passes notices from the database on
 * to the change streams.
 */
#include "service_state.h"

#include "workspaces.h"

namespace quoma::service {

void Outbox::add(MailMessage message) {
  std::lock_guard guard(mutex_);
  messages_.push_back(std::move(message));
}

std::vector<MailMessage> Outbox::for_address(const std::string& email) {
  std::lock_guard guard(mutex_);
  std::vector<MailMessage> found;
  for (const auto& message : messages_) {
    if (message.to == email) found.push_back(message);
  }
  return found;
}

void MinimumBuild::set(std::string value) {
  std::lock_guard guard(mutex_);
  value_ = std::move(value);
}

bool MinimumBuild::accepts(const std::string& build) {
  std::lock_guard guard(mutex_);
  // With no minimum set every build passes, even an empty one; once one is set, an empty build is
  // refused.
  return value_.empty() || (!build.empty() && build >= value_);
}

void ServiceState::take_notice(const InstanceNotice& notice) {
  if (notice.kind == InstanceNotice::Kind::kSessionEnded) {
    streams.close_session(notice.subject);
    return;
  }
  std::vector<std::string> members;
  {
    // The lock covers the member lookup only and is released before the streams are notified.
    auto lock = db.lock();
    members = member_ids(db, notice.subject);
  }
  streams.notify_changed(members, notice.subject);
}

}  // namespace quoma::service
