#pragma once

#include "src/credentials/store.hpp"

namespace quoma::credentials {

// The credential store over the desktop's Secret Service (libsecret). Each entry is one item of
// the default collection with the schema "<identifier>.credential"; it is found by its "target"
// attribute alone and holds the value's UTF-16LE blob as binary secret. Every failure of the
// service (no service on the bus, a locked or missing collection, a refused call) is
// "credential-store-unavailable". Calls block: run them in the blocking pool.
class SecretServiceStore final : public CredentialStore {
 public:
  Result<std::optional<SecretBytes>> read(const CredentialEntry& entry) override;
  Result<void> write(const CredentialEntry& entry, const SecretBytes& blob) override;
  Result<void> remove(const CredentialEntry& entry) override;
};

// The schema's name: "<identifier>.credential".
const char* credential_schema_name();

}  // namespace quoma::credentials
