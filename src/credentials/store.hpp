#pragma once

#include <optional>

#include "src/credentials/credential_entry.hpp"
#include "src/credentials/secret_bytes.hpp"
#include "src/platform/result.hpp"

namespace quoma::credentials {

// The store beneath the credential commands: one blob per entry, found by the entry's target
// name. Every call blocks and runs in the task runtime's blocking pool. Failures other than a
// missing entry answer "credential-store-unavailable".
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The stored blob (the value as UTF-16LE bytes), or nullopt when there is no entry.
  virtual Result<std::optional<SecretBytes>> read(const CredentialEntry& entry) = 0;
  // Creates the entry or replaces it whole.
  virtual Result<void> write(const CredentialEntry& entry, const SecretBytes& blob) = 0;
  // Deletes the entry; a missing entry is success.
  virtual Result<void> remove(const CredentialEntry& entry) = 0;
};

}  // namespace quoma::credentials
