#include "src/credentials/credential_entry.hpp"

#include "quoma/build_settings.hpp"
#include "src/util/utf.hpp"

namespace quoma::credentials {
namespace {

// Limits of the store's entry fields, in bytes.
constexpr std::size_t kMaxUserBytes = 513;
constexpr std::size_t kMaxTargetBytes = 32767;
constexpr std::size_t kMaxCommentBytes = 256;
constexpr std::size_t kMaxAliasBytes = 256;

// The credential layer keeps its own copy of the identifier; it never reads the configuration.
constexpr std::string_view kIdentifier = build::kIdentifier;

}  // namespace

std::string_view credential_identifier() { return kIdentifier; }

Result<CredentialEntry> credential_entry(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyBytes) return ErrorCode::invalid_credential_key;
  if (!util::is_valid_utf8(key) || util::contains_control_character(key)) {
    return ErrorCode::invalid_credential_key;
  }

  CredentialEntry entry;
  entry.service = std::string(kIdentifier);
  entry.user = std::string(key);
  entry.target = std::string(key) + "." + std::string(kIdentifier);
  entry.comment = std::string(kEntryComment);
  if (entry.user.size() > kMaxUserBytes || entry.target.empty() ||
      entry.target.size() > kMaxTargetBytes || entry.comment.size() > kMaxCommentBytes ||
      entry.target_alias.size() > kMaxAliasBytes) {
    return ErrorCode::credential_store_unavailable;
  }
  return entry;
}

}  // namespace quoma::credentials
