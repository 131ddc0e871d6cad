/*
 * Keeps shared resources under numeric ids behind one mutex; get shares ownership, so a resource
 * closed meanwhile lives until its last holder lets go.
 */
#include "src/framework/resources.hpp"

namespace quoma::framework {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  std::uint32_t rid = next_id_++;
  // The counter wraps from 4294967295 to 0, and 0 is never an id.
  if (next_id_ == 0) next_id_ = 1;
  entries_[rid] = std::move(resource);
  return rid;
}

std::shared_ptr<Resource> ResourceTable::get(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(rid);
  return found == entries_.end() ? nullptr : found->second;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::shared_ptr<Resource> removed;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  auto found = entries_.find(rid);
  if (found == entries_.end()) return false;
  removed = std::move(found->second);
  entries_.erase(found);
  return true;
}

void ResourceTable::clear() {
  // Destroyed after the lock is released, so a resource's destructor may call this table without
  // deadlock.
  std::map<std::uint32_t, std::shared_ptr<Resource>> removed;
  std::lock_guard lock(mutex_);
  removed.swap(entries_);
}

}  // namespace quoma::framework
