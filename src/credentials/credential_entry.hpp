#pragma once

#include <string>
#include <string_view>

#include "src/platform/result.hpp"

namespace quoma::credentials {

// Longest key, in UTF-8 bytes.
inline constexpr std::size_t kMaxKeyBytes = 256;
// Longest value, in UTF-16 code units.
inline constexpr std::size_t kMaxValueUnits = 1280;

// The one comment written into every entry.
inline constexpr std::string_view kEntryComment = "Corvane Quoma credential";

// What names one key in the credential store.
struct CredentialEntry {
  std::string service;       // the application identifier
  std::string user;          // the key
  std::string target;        // key + "." + application identifier: the entry's identity
  std::string comment;       // kEntryComment
  std::string target_alias;  // always empty
};

// The application identifier the credential layer names its entries with.
std::string_view credential_identifier();

// Tests the key and makes its entry: "invalid-credential-key" for an empty key, one longer than
// 256 bytes, or one holding a code point U+0000..U+001F or U+007F..U+009F (or bytes that are not
// UTF-8); "credential-store-unavailable" should the entry exceed the store's own limits.
Result<CredentialEntry> credential_entry(std::string_view key);

}  // namespace quoma::credentials
