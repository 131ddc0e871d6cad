// Everything the request handlers of one running service share.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "accounts.h"
#include "change_streams.h"
#include "clock.h"
#include "code_key.h"
#include "database.h"
#include "faults.h"
#include "object_storage.h"
#include "options.h"
#include "request_guard.h"
#include "sign_in_limits.h"

namespace quoma::service {

inline constexpr const char* kAppOrigin = "quoma-app://localhost";
inline constexpr const char* kCsrfHeader = "x-csrf-token";
inline constexpr const char* kConsentVersion = "2026-01";
inline constexpr const char* kConsentUrl = "https://corvane.example/legal/data-processing-consent";
inline constexpr int kMinimumAge = 14;

struct MailMessage {
  std::string to;
  std::string code;
  std::int64_t sent_at = 0;
};

// Sign-in mails. The service sends none; with test control it keeps them for tests to read.
class Outbox {
 public:
  void add(MailMessage message);
  std::vector<MailMessage> for_address(const std::string& email);

 private:
  std::mutex mutex_;
  std::vector<MailMessage> messages_;
};

class MinimumBuild {
 public:
  explicit MinimumBuild(std::string value) : value_(std::move(value)) {}
  void set(std::string value);
  // Builds are compared as texts (their date-first form orders them).
  bool accepts(const std::string& build);

 private:
  std::mutex mutex_;
  std::string value_;
};

// Targets of the upload URLs handed out, by storage key, so that the objects port knows what a
// PUT stores.
class PendingUploads {
 public:
  void remember(const std::string& key, ObjectTarget target);
  std::optional<ObjectTarget> target(const std::string& key);

 private:
  std::mutex mutex_;
  std::map<std::string, ObjectTarget> targets_;
};

struct ServiceState {
  explicit ServiceState(const Options& options)
      : options(options),
        guard(options),
        db(options.db_path),
        accounts(db, clock, load_code_key(options.db_path)),
        sign_in(db, clock, options.sign_in),
        min_build(options.min_build) {}

  Options options;
  RequestGuard guard;
  Clock clock;
  Database db;
  Accounts accounts;
  SignInLimiter sign_in;
  ChangeStreams streams;
  Faults faults;
  Outbox outbox;
  MinimumBuild min_build;
  ObjectSigner signer;
  PendingUploads uploads;
  std::string url;          // the API origin and base path
  std::string objects_url;  // the objects origin
  bool secure = false;
};

}  // namespace quoma::service
