#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quoma {

// Every cause with which a native command can fail. The page sees only the kebab-case text of a
// code (error_code_text), never a message or a number.
enum class ErrorCode {
  invalid_credential_key,
  credential_store_unavailable,
  invalid_backup_name,
  backup_dialog_failed,
  invalid_backup_location,
  backup_write_failed,
  backup_writer_unavailable,
  backup_writer_closed,
  backup_chunk_too_large,
  invalid_backup_chunk,
  backup_commit_failed,
  invalid_transfer_url,
  transfer_unavailable,
  transfer_too_large,
  invalid_transfer_data,
  transfer_failed,
  invalid_notification,
  invalid_clock,
  invalid_notification_time,
  invalid_notification_target,
  notification_xml_failed,
  notification_create_failed,
  notification_schedule_failed,
  notification_service_unavailable,
  notification_read_failed,
  notification_cancel_failed,
  notification_history_unavailable,
  notification_clear_failed,
  autostart_write_failed,
};

inline constexpr std::size_t kErrorCodeCount = 29;

// All codes in declaration order, for tables and tests.
extern const std::array<ErrorCode, kErrorCodeCount> kAllErrorCodes;

// The code as the page receives it, such as "credential-store-unavailable".
std::string_view error_code_text(ErrorCode code);

}  // namespace quoma
