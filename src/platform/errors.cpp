/*
 * Holds the list of error codes and maps a code to its text, which is the enumerator's name with
 * hyphens for underscores. The list and the switch are separate, so a new code needs an entry in
 * both, along with its enumerator and a matching kErrorCodeCount.
 */
#include "src/platform/errors.hpp"

namespace quoma {

// The array's size comes from kErrorCodeCount, not from the entries. Too many entries fail to
// compile, but too few compile silently and leave value-initialised codes at the end, so the count
// must be raised together with the list.
const std::array<ErrorCode, kErrorCodeCount> kAllErrorCodes = {
    ErrorCode::invalid_credential_key,
    ErrorCode::credential_store_unavailable,
    ErrorCode::invalid_backup_name,
    ErrorCode::backup_dialog_failed,
    ErrorCode::invalid_backup_location,
    ErrorCode::backup_write_failed,
    ErrorCode::backup_writer_unavailable,
    ErrorCode::backup_writer_closed,
    ErrorCode::backup_chunk_too_large,
    ErrorCode::invalid_backup_chunk,
    ErrorCode::backup_commit_failed,
    ErrorCode::invalid_transfer_url,
    ErrorCode::transfer_unavailable,
    ErrorCode::transfer_too_large,
    ErrorCode::invalid_transfer_data,
    ErrorCode::transfer_failed,
    ErrorCode::invalid_notification,
    ErrorCode::invalid_clock,
    ErrorCode::invalid_notification_time,
    ErrorCode::invalid_notification_target,
    ErrorCode::notification_xml_failed,
    ErrorCode::notification_create_failed,
    ErrorCode::notification_schedule_failed,
    ErrorCode::notification_service_unavailable,
    ErrorCode::notification_read_failed,
    ErrorCode::notification_cancel_failed,
    ErrorCode::notification_history_unavailable,
    ErrorCode::notification_clear_failed,
    ErrorCode::autostart_write_failed,
};

// The view refers to a string literal, so it stays valid for the life of the program and callers
// need not copy it.
std::string_view error_code_text(ErrorCode code) {
  // Without a default label, a compiler with switch warnings on can point out an enumerator that
  // has no case; adding one would hide that.
  switch (code) {
    case ErrorCode::invalid_credential_key:
      return "invalid-credential-key";
    case ErrorCode::credential_store_unavailable:
      return "credential-store-unavailable";
    case ErrorCode::invalid_backup_name:
      return "invalid-backup-name";
    case ErrorCode::backup_dialog_failed:
      return "backup-dialog-failed";
    case ErrorCode::invalid_backup_location:
      return "invalid-backup-location";
    case ErrorCode::backup_write_failed:
      return "backup-write-failed";
    case ErrorCode::backup_writer_unavailable:
      return "backup-writer-unavailable";
    case ErrorCode::backup_writer_closed:
      return "backup-writer-closed";
    case ErrorCode::backup_chunk_too_large:
      return "backup-chunk-too-large";
    case ErrorCode::invalid_backup_chunk:
      return "invalid-backup-chunk";
    case ErrorCode::backup_commit_failed:
      return "backup-commit-failed";
    case ErrorCode::invalid_transfer_url:
      return "invalid-transfer-url";
    // The transfer client's interface names this text for a client that cannot be made, while
    // transfer-too-large and transfer-failed describe an exchange that went wrong. Changing a text
    // here means changing what that interface promises.
    case ErrorCode::transfer_unavailable:
      return "transfer-unavailable";
    case ErrorCode::transfer_too_large:
      return "transfer-too-large";
    case ErrorCode::invalid_transfer_data:
      return "invalid-transfer-data";
    case ErrorCode::transfer_failed:
      return "transfer-failed";
    case ErrorCode::invalid_notification:
      return "invalid-notification";
    case ErrorCode::invalid_clock:
      return "invalid-clock";
    case ErrorCode::invalid_notification_time:
      return "invalid-notification-time";
    case ErrorCode::invalid_notification_target:
      return "invalid-notification-target";
    case ErrorCode::notification_xml_failed:
      return "notification-xml-failed";
    case ErrorCode::notification_create_failed:
      return "notification-create-failed";
    case ErrorCode::notification_schedule_failed:
      return "notification-schedule-failed";
    case ErrorCode::notification_service_unavailable:
      return "notification-service-unavailable";
    case ErrorCode::notification_read_failed:
      return "notification-read-failed";
    case ErrorCode::notification_cancel_failed:
      return "notification-cancel-failed";
    case ErrorCode::notification_history_unavailable:
      return "notification-history-unavailable";
    case ErrorCode::notification_clear_failed:
      return "notification-clear-failed";
    case ErrorCode::autostart_write_failed:
      return "autostart-write-failed";
  }
  // Reached when the value matches no case, for example an integer cast to ErrorCode. The caller
  // then gets an empty view instead of running off the end of the function, which would be
  // undefined behaviour.
  return "";
}

}  // namespace quoma
