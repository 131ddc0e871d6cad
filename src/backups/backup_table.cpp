/*
 * Keeps the open backup writers in a map and runs each access through guarded, which takes the
 * mutex and turns an exception into a lasting unusable state.
 */
#include "src/backups/backup_table.hpp"

#include <utility>

namespace quoma::backups {

// The body's return type must be constructible from Status, because both failure paths return one.
template <typename Body>
auto BackupTable::guarded(Body&& body) -> decltype(body()) {
  std::lock_guard lock(mutex_);
  if (unusable_) return Status::unavailable;
  try {
    return body();
  } catch (...) {
    unusable_ = true;
    return Status::unavailable;
  }
}

BackupTable::Status BackupTable::insert(const std::string& id, BackupWriter writer) {
  return guarded([&] {
    // An id already in use has its earlier writer replaced.
    writers_.insert_or_assign(id, std::move(writer));
    return Status::ok;
  });
}

BackupTable::Status BackupTable::write(const std::string& id, std::span<const std::byte> bytes) {
  return guarded([&] {
    const auto found = writers_.find(id);
    if (found == writers_.end()) return Status::closed;
    // A true result from write_chunk signals an error.
    return found->second.write_chunk(bytes) ? Status::write_failed : Status::ok;
  });
}

std::variant<BackupWriter, BackupTable::Status> BackupTable::take(const std::string& id) {
  return guarded([&]() -> std::variant<BackupWriter, Status> {
    const auto found = writers_.find(id);
    if (found == writers_.end()) return Status::closed;
    // Moved out first, because erase destroys the map's entry.
    BackupWriter writer = std::move(found->second);
    writers_.erase(found);
    return writer;
  });
}

BackupTable::Status BackupTable::abort(const std::string& id) {
  return guarded([&] {
    writers_.erase(id);
    return Status::ok;
  });
}

bool BackupTable::unusable() {
  std::lock_guard lock(mutex_);
  return unusable_;
}

BackupTable& backup_writers() {
  static BackupTable table;
  return table;
}

}  // namespace quoma::backups
