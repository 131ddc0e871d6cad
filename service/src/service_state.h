// Everything the request handlers of one running service share.
#pragma once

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
inline constexpr std::int64_t kStorageQuotaBytes = 1073741824;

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

struct ServiceState {
  explicit ServiceState(const Options& options)
      : options(options),
        guard(options),
        database(std::make_unique<Database>(options.db_path)),
        db(*database),
        accounts(db, clock, load_code_key(options.db_path)),
        sign_in(db, clock, options.sign_in),
        min_build(options.min_build),
        signer(load_object_url_key(options.db_path)),
        relay(db.listen([this](const InstanceNotice& notice) { take_notice(notice); })) {}

  Options options;
  RequestGuard guard;
  Clock clock;
  std::unique_ptr<Database> database;
  Database& db;
  Accounts accounts;
  SignInLimiter sign_in;
  ChangeStreams streams;
  Faults faults;
  Outbox outbox;
  Outbox invitations;  // invitation mails: the join link in place of a code
  MinimumBuild min_build;
  ObjectSigner signer;
  std::string url;          // the API origin and base path, as devices reach them
  std::string objects_url;  // the objects origin, as devices reach it
  bool secure = false;
  // Changes other instances on the database committed reach this instance's streams, and the
  // sessions they ended lose their streams here; last, so that it stops before anything it uses
  // goes away.
  std::unique_ptr<ChangeSubscription> relay;

 private:
  void take_notice(const InstanceNotice& notice);
};

}  // namespace quoma::service
