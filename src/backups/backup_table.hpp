#pragma once

#include <map>
#include <mutex>
#include <span>
#include <string>
#include <variant>

#include "src/backups/backup_writer.hpp"

namespace quoma::backups {

// The open backups of the process, by writer id, behind one mutex. A fault raised while the lock is
// held marks the table unusable for the rest of the run; the writers in it then stay open until
// the process ends.
class BackupTable {
 public:
  enum class Status { ok, unavailable, closed, write_failed };

  // Adds a writer; when the table is unusable the writer is destroyed instead.
  Status insert(const std::string& id, BackupWriter writer);
  // Appends to the writer with this id; a failed append leaves it open in the table.
  Status write(const std::string& id, std::span<const std::byte> bytes);
  // Removes the writer with this id and hands it over, to be committed outside the lock.
  std::variant<BackupWriter, Status> take(const std::string& id);
  // Removes and destroys the writer with this id, if there is one.
  Status abort(const std::string& id);

  bool unusable();

 private:
  template <typename Body>
  auto guarded(Body&& body) -> decltype(body());

  std::mutex mutex_;
  bool unusable_ = false;
  std::map<std::string, BackupWriter, std::less<>> writers_;
};

// The one table of the process, made on first use.
BackupTable& backup_writers();

}  // namespace quoma::backups
