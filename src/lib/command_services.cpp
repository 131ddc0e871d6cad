#include "src/lib/command_services.hpp"

#include "src/backups/backup_service.hpp"
#include "src/backups/backup_table.hpp"
#include "src/backups/partial_record.hpp"
#include "src/credentials/secret_service_store.hpp"
#include "src/platform/dialogs.hpp"
#include "src/reminders/toast_reminders.hpp"
#include "src/transfers/transfer_service.hpp"
#include "src/util/uuid.hpp"

namespace quoma {
namespace {

// The backup service together with the dialog provider it refers to.
struct BackupServices {
  std::shared_ptr<platform::GtkDialogProvider> dialogs;
  std::shared_ptr<backups::FileBackupService> service;
};

}  // namespace

CommandHost make_command_host(std::shared_ptr<platform::MainQueue> main) {
  auto dialogs = std::make_shared<platform::GtkDialogProvider>(*main);
  backups::PartialRecord* record = backups::program_partial_record();
  auto backup = std::make_shared<backups::FileBackupService>(
      backups::backup_writers(), *dialogs, [] { return util::uuid_v4(); },
      backups::system_file_ops(), record);
  // The service refers to the provider: keep both alive together.
  auto holder = std::make_shared<BackupServices>(BackupServices{dialogs, backup});
  std::shared_ptr<BackupService> backups(holder, holder->service.get());

  CommandHost host;
  host.runtime = std::make_shared<framework::TaskRuntime>();
  host.backup_queue = std::make_shared<framework::Strand>(*host.runtime);
  // Partial files that a run which died before it could finish or abort left behind.
  if (record != nullptr) host.runtime->spawn_blocking([record] { record->clean_up_stale(); });
  host.credentials = std::make_shared<credentials::SecretServiceStore>();
  host.backups = std::move(backups);
  host.transfers = std::make_shared<transfers::HttpsTransferService>();
  host.reminders = reminders::toast_reminders().service;
  return host;
}

}  // namespace quoma
