#include "service_state.h"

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
  return value_.empty() || (!build.empty() && build >= value_);
}

void PendingUploads::remember(const std::string& key, ObjectTarget target) {
  std::lock_guard guard(mutex_);
  targets_[key] = std::move(target);
}

std::optional<ObjectTarget> PendingUploads::target(const std::string& key) {
  std::lock_guard guard(mutex_);
  const auto it = targets_.find(key);
  if (it == targets_.end()) return std::nullopt;
  return it->second;
}

}  // namespace quoma::service
