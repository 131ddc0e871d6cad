/*
 * Runs a backup from the save dialog to the finished file. begin asks for a location and
 * open_chosen creates a writer under a new id; the caller then passes that id to write for each
 * chunk and ends with finish or abort. The open writers live in the shared BackupTable, and its
 * statuses are turned into error codes here.
 */
#include "src/backups/backup_service.hpp"

#include <utility>
#include <variant>

#include "src/util/base64.hpp"
#include "src/util/utf.hpp"

namespace quoma::backups {
namespace {

ErrorCode table_error(BackupTable::Status status) {
  switch (status) {
    case BackupTable::Status::closed:
      return ErrorCode::backup_writer_closed;
    case BackupTable::Status::write_failed:
      return ErrorCode::backup_write_failed;
    // Covers unavailable; callers test for ok before they come here.
    default:
      return ErrorCode::backup_writer_unavailable;
  }
}

}  // namespace

bool is_valid_backup_name(std::string_view name) {
  if (name.empty()) return false;
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  return !util::contains_control_character(name);
}

platform::SaveDialogOptions backup_save_dialog_options(const std::string& name) {
  platform::SaveDialogOptions options;
  options.default_name = name;
  options.filters.push_back({"Quoma backup", {"quomabackup"}});
  return options;
}

FileBackupService::FileBackupService(BackupTable& table, platform::DialogProvider& dialogs,
                                     WriterIdSource new_writer_id, FileOps& ops,
                                     PartialRecord* record)
    : table_(table),
      dialogs_(dialogs),
      new_writer_id_(std::move(new_writer_id)),
      ops_(ops),
      record_(record) {}

void FileBackupService::begin(std::string name, framework::TaskRuntime& runtime,
                              Done<std::optional<std::string>> done) {
  if (!is_valid_backup_name(name)) return done(ErrorCode::invalid_backup_name);
  using Chosen = std::optional<platform::ChosenLocation>;
  // The task and its callback both hold `this`, so the service must outlive an open dialog.
  runtime.spawn_blocking<Chosen>(
      [this, options = backup_save_dialog_options(name)] { return dialogs_.save(options); },
      [this, done = std::move(done)](std::optional<Chosen> outcome) {
        // Two levels of optional are told apart: an empty outcome means the dialog call itself
        // failed, while an empty choice inside it goes on to open_chosen.
        if (!outcome) return done(ErrorCode::backup_dialog_failed);
        done(open_chosen(std::move(*outcome)));
      });
}

Result<std::optional<std::string>> FileBackupService::open_chosen(
    std::optional<platform::ChosenLocation> chosen) {
  // No chosen location is a success without an id, not an error.
  if (!chosen) return std::optional<std::string>();
  if (!chosen->path) return ErrorCode::invalid_backup_location;
  std::string id = new_writer_id_();
  auto created = BackupWriter::create(*chosen->path, id, ops_, record_);
  if (std::holds_alternative<BackupIoError>(created)) return ErrorCode::backup_write_failed;
  // The table copies the id as its key, which leaves this one free to be moved into the answer.
  const auto status = table_.insert(id, std::get<BackupWriter>(std::move(created)));
  if (status != BackupTable::Status::ok) return table_error(status);
  return std::optional<std::string>(std::move(id));
}

Result<void> FileBackupService::write(const std::string& id, util::Base64Text data) {
  // The limit counts base64 characters, not bytes: 1,500,000 of them carry at most 1,125,000
  // bytes.
  if (data.text_size() > kMaxChunkText) return ErrorCode::backup_chunk_too_large;
  const auto bytes = data.bytes();
  if (!bytes) return ErrorCode::invalid_backup_chunk;
  const auto status = table_.write(id, *bytes);
  if (status != BackupTable::Status::ok) return table_error(status);
  return {};
}

Result<void> FileBackupService::finish(const std::string& id) {
  // The writer leaves the table before the commit, so slow file work does not hold the lock. After
  // a failed commit the id is gone, and a second finish reports backup_writer_closed.
  auto taken = table_.take(id);
  if (const auto* status = std::get_if<BackupTable::Status>(&taken)) return table_error(*status);
  if (std::get<BackupWriter>(taken).commit()) return ErrorCode::backup_commit_failed;
  return {};
}

Result<void> FileBackupService::abort(const std::string& id) {
  // An unknown id also gives ok, so aborting twice or after finish does no harm.
  const auto status = table_.abort(id);
  if (status != BackupTable::Status::ok) return table_error(status);
  return {};
}

}  // namespace quoma::backups
