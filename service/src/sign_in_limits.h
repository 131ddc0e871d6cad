// Limits that keep sign-in codes from being guessed, and that a guesser cannot turn against the
// address's owner. The rules:
// - every wrong try counts against the code it was made on and against the address; the address's
//   tries count only within the failure window (15 minutes), older ones age out;
// - a code takes at most `failures_before_lockout` wrong tries, then it is used up;
// - that many wrong tries of the address within the window lock it out, for a time that doubles
//   with every further lock-out; the lock uses up the code it was guessed on, and every code sent
//   while the lock lasts takes one wrong try only. A code sent to the mailbox still works: the
//   owner who reads it signs in, the guesser burns their own tries;
// - code requests are limited per address and per client address within a window.
// The counts live in the database, so a restart does not clear them. Callers hold the database
// lock.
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

  // A new code was sent to the address: it gets its own count of wrong tries.
  void code_issued(const std::string& email);
  // The address's live code may still be tried: it has not used up its wrong tries.
  bool code_usable(const std::string& email);
  // The address is locked out: codes sent now take one wrong try only.
  bool locked_out(const std::string& email);
  // A wrong try of the address's live code.
  void record_failure(const std::string& email);
  // A completed sign-in clears the address's failures and lock-outs.
  void record_success(const std::string& email);

 private:
  // Milliseconds until `requester` may request again, or 0 when it may now.
  std::int64_t wait_for(const std::string& requester, std::int64_t now);
  bool enforced() const { return limits_.failures_before_lockout > 0; }
  void lock_out(const std::string& email, std::int64_t now);

  Database& db_;
  const Clock& clock_;
  SignInLimits limits_;
};

}  // namespace quoma::service
