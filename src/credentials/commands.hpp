#pragma once

#include <memory>
#include <optional>
#include <string>

#include "src/credentials/store.hpp"
#include "src/framework/task_runtime.hpp"
#include "src/lib/services.hpp"

namespace quoma::credentials {

// The blocking work of the three commands, run in the blocking pool.
Result<std::optional<std::string>> credential_get_blocking(CredentialStore& store,
                                                           std::string_view key);
Result<void> credential_set_blocking(CredentialStore& store, std::string_view key,
                                     std::string_view value);
Result<void> credential_remove_blocking(CredentialStore& store, std::string_view key);

// The task bodies: called on a worker with the decoded arguments; each hands its store call to
// the blocking pool and answers through `done` from the continuation. A job that does not
// complete answers "credential-store-unavailable".
void credential_get(framework::TaskRuntime& runtime, std::shared_ptr<CredentialStore> store,
                    std::string key, Done<std::optional<std::string>> done);
void credential_set(framework::TaskRuntime& runtime, std::shared_ptr<CredentialStore> store,
                    std::string key, std::string value, Done<void> done);
void credential_remove(framework::TaskRuntime& runtime, std::shared_ptr<CredentialStore> store,
                       std::string key, Done<void> done);

}  // namespace quoma::credentials
