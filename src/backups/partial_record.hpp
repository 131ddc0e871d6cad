#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace quoma::backups {

// A writer id is non-empty and made of ASCII letters, digits and "-" only.
bool is_valid_writer_id(std::string_view id);

// Name of the partial file of a writer, beside the chosen file.
std::string partial_file_name(std::string_view writer_id);

// Whether `name` is the name of a writer's partial file: ".quoma-backup-<id>.partial" with an id
// of ASCII letters, digits and "-".
bool is_partial_file_name(std::string_view name);

// The list, kept in the program's state folder, of the partial backup files that running
// processes have open. A process that dies before it commits or aborts leaves its entries behind,
// and the next start deletes the files they name. Each entry carries its process's id and start
// time, so that entries of a live process are never taken for those of a dead one.
//
// The file is 0600 and is replaced atomically on every change; a lock file beside it keeps the
// processes of one user from overwriting each other's changes. A record that cannot be written
// costs only the clean-up after a crash: the backup itself goes on.
class PartialRecord {
 public:
  explicit PartialRecord(std::filesystem::path file);

  void add(const std::filesystem::path& partial);
  void remove(const std::filesystem::path& partial);

  // Deletes the partial files of entries whose process is gone and drops those entries. Only a
  // regular file whose name is a partial file name is deleted; links are never followed.
  void clean_up_stale();

  const std::filesystem::path& file() const { return file_; }

 private:
  template <typename Change>
  void update(Change&& change);

  std::filesystem::path file_;
  std::mutex mutex_;
};

// The record of the program's state folder ($XDG_STATE_HOME/Corvane/Quoma/open-backups), or
// nullptr when there is no usable state folder.
PartialRecord* program_partial_record();

}  // namespace quoma::backups
