#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "src/backups/backup_table.hpp"
#include "src/backups/file_ops.hpp"
#include "src/backups/partial_record.hpp"
#include "src/lib/services.hpp"
#include "src/platform/dialogs.hpp"

namespace quoma::backups {

// Longest chunk of base64 text one backup_write takes.
inline constexpr std::size_t kMaxChunkText = 1500000;

// A suggested name must be non-empty and hold no "/", "\" or control character.
bool is_valid_backup_name(std::string_view name);

// The save dialog of backup_begin: the suggested name and the one "Quoma backup" filter.
platform::SaveDialogOptions backup_save_dialog_options(const std::string& name);

// The backup commands over the process's table of open backups, real files and the save dialog.
class FileBackupService final : public BackupService {
 public:
  using WriterIdSource = std::function<std::string()>;

  // With a record, each writer's partial file is listed there while it is open.
  FileBackupService(BackupTable& table, platform::DialogProvider& dialogs,
                    WriterIdSource new_writer_id, FileOps& ops = system_file_ops(),
                    PartialRecord* record = nullptr);

  void begin(std::string name, framework::TaskRuntime& runtime,
             Done<std::optional<std::string>> done) override;
  Result<void> write(const std::string& id, util::Base64Text data) override;
  Result<void> finish(const std::string& id) override;
  Result<void> abort(const std::string& id) override;

  // The part of begin after the dialog: a writer for the chosen location, entered into the table.
  Result<std::optional<std::string>> open_chosen(std::optional<platform::ChosenLocation> chosen);

 private:
  BackupTable& table_;
  platform::DialogProvider& dialogs_;
  WriterIdSource new_writer_id_;
  FileOps& ops_;
  PartialRecord* record_;
};

}  // namespace quoma::backups
