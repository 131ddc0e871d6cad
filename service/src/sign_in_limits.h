// Limits that keep sign-in codes from being guessed: failed verifications count per address,
// across codes, and lock the address out for a time that doubles with every lock-out; code
// requests are limited per address and per client address within a window. The counts live in
// the database, so a restart does not clear them. Callers hold the database lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "clock.h"
#include "database.h"
#include "options.h"

namespace quoma::service {

class SignInLimiter {
 public:
  SignInLimiter(Database& db, const Clock& clock, SignInLimits limits)
      : db_(db), clock_(clock), limits_(limits) {}

  const SignInLimits& limits() const { return limits_; }
  void set_limits(const SignInLimits& limits) { limits_ = limits; }

  // Counts a code request of the address from the client address. When either has used up the
  // window, nothing is counted and the answer is the seconds until the next request is allowed.
  std::optional<std::int64_t> refuse_code_request(const std::string& email,
                                                  const std::string& client);

  // The address is locked out: no code is checked for it until the lock-out ends.
  bool locked_out(const std::string& email);
  // A failed verification of the address; enough of them start a lock-out.
  void record_failure(const std::string& email);
  // A completed sign-in clears the address's failures and lock-outs.
  void record_success(const std::string& email);

 private:
  // Milliseconds until `requester` may request again, or 0 when it may now.
  std::int64_t wait_for(const std::string& requester, std::int64_t now);

  Database& db_;
  const Clock& clock_;
  SignInLimits limits_;
};

}  // namespace quoma::service
