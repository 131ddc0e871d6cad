#pragma once

// An in-memory credential store for tests. It can be switched off (every call then fails, as a
// store without a service does) and can hold any raw blob, like an entry another program wrote.

#include <map>
#include <mutex>
#include <string>

#include "src/credentials/store.hpp"

namespace quoma::testing {

class MemoryCredentialStore final : public credentials::CredentialStore {
 public:
  Result<std::optional<credentials::SecretBytes>> read(
      const credentials::CredentialEntry& entry) override {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (!available_) return ErrorCode::credential_store_unavailable;
    auto it = entries_.find(entry.target);
    if (it == entries_.end()) return std::optional<credentials::SecretBytes>();
    return std::optional<credentials::SecretBytes>(it->second.blob);
  }

  Result<void> write(const credentials::CredentialEntry& entry,
                     const credentials::SecretBytes& blob) override {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (!available_) return ErrorCode::credential_store_unavailable;
    entries_[entry.target] = {entry, blob};
    return {};
  }

  Result<void> remove(const credentials::CredentialEntry& entry) override {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (!available_) return ErrorCode::credential_store_unavailable;
    entries_.erase(entry.target);
    return {};
  }

  void set_available(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
  }

  // Puts a raw blob under a target name, bypassing the credential layer.
  void put_raw(const std::string& target, credentials::SecretBytes blob) {
    std::lock_guard lock(mutex_);
    entries_[target] = {credentials::CredentialEntry{{}, {}, target, {}, {}}, std::move(blob)};
  }

  // The entry stored under a target name, if any.
  std::optional<credentials::CredentialEntry> entry(const std::string& target) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(target);
    if (it == entries_.end()) return std::nullopt;
    return it->second.entry;
  }

  int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  struct Stored {
    credentials::CredentialEntry entry;
    credentials::SecretBytes blob;
  };
  mutable std::mutex mutex_;
  bool available_ = true;
  int calls_ = 0;
  std::map<std::string, Stored> entries_;
};

}  // namespace quoma::testing
