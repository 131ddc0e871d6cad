/*
 * Throttles code requests and wrong sign-in tries with counts kept in database tables. A code
 * request is checked against two sliding windows, one for the address and one for the client. For
 * tries, code_issued opens a fresh count, code_usable reads it, and record_failure raises it and
 * the address's own windowed count, which calls lock_out at the threshold. record_success wipes
 * all three tables of tries and lock-outs for the address.
 */
#include "sign_in_limits.h"

#include <algorithm>

namespace quoma::service {

std::int64_t SignInLimiter::wait_for(const std::string& requester, std::int64_t now) {
  auto query = db_.prepare(
      "SELECT COUNT(*), MIN(requested_at) FROM sign_in_requests "
      "WHERE requester = ? AND requested_at > ?");
  query.bind(1, requester).bind(2, now - limits_.request_window_ms);
  query.step();
  if (query.integer(0) < limits_.code_requests) return 0;
  // The oldest counted request leaves the window first: with a 60000 ms window and that request
  // 45000 ms old, the wait is 15000 ms. The caller has ruled out a limit of zero, so at least one
  // row was counted and MIN is not NULL.
  return query.integer(1) + limits_.request_window_ms - now;
}

std::optional<std::int64_t> SignInLimiter::refuse_code_request(const std::string& email,
                                                               const std::string& client) {
  if (limits_.code_requests <= 0) return std::nullopt;
  const std::int64_t now = clock_.now_ms();
  db_.prepare("DELETE FROM sign_in_requests WHERE requested_at <= ?")
      .bind(1, now - limits_.request_window_ms)
      .run();
  const std::string by_address = "email:" + email;
  const std::string by_client = "client:" + client;
  // Both waits are checked before anything is inserted, so a refused request does not lengthen
  // either wait.
  const std::int64_t wait = std::max(wait_for(by_address, now), wait_for(by_client, now));
  // Rounds up to whole seconds: 1 ms becomes 1 and 1500 ms becomes 2, so the answer is never 0 for
  // a refusal.
  if (wait > 0) return (wait + 999) / 1000;
  for (const std::string& requester : {by_address, by_client}) {
    db_.prepare("INSERT INTO sign_in_requests(requester, requested_at) VALUES(?, ?)")
        .bind(1, requester)
        .bind(2, now)
        .run();
  }
  return std::nullopt;
}

void SignInLimiter::code_issued(const std::string& email) {
  // In the allowed column 0 means no limit, which code_usable relies on.
  const std::int64_t allowed = !enforced()         ? 0
                               : locked_out(email) ? 1
                                                   : limits_.failures_before_lockout;
  db_.prepare(
         "INSERT INTO sign_in_code_tries(email, failures, allowed) VALUES(?, 0, ?) "
         "ON CONFLICT(email) DO UPDATE SET failures = 0, allowed = excluded.allowed")
      .bind(1, email)
      .bind(2, allowed)
      .run();
}

bool SignInLimiter::code_usable(const std::string& email) {
  if (!enforced()) return true;
  auto query = db_.prepare("SELECT failures, allowed FROM sign_in_code_tries WHERE email = ?");
  query.bind(1, email);
  // Without a row no count was opened for this address, so nothing limits the code.
  if (!query.step()) return true;
  const std::int64_t allowed = query.integer(1);
  return allowed == 0 || query.integer(0) < allowed;
}

bool SignInLimiter::locked_out(const std::string& email) {
  if (!enforced()) return false;
  auto query = db_.prepare("SELECT locked_until FROM sign_in_failures WHERE email = ?");
  query.bind(1, email);
  return query.step() && query.integer(0) > clock_.now_ms();
}

void SignInLimiter::record_failure(const std::string& email) {
  if (!enforced()) return;
  const std::int64_t now = clock_.now_ms();
  // The code's count must rise before lock_out runs: that copies failures into allowed, where 0
  // would lift the limit instead of using the code up.
  db_.prepare("UPDATE sign_in_code_tries SET failures = failures + 1 WHERE email = ?")
      .bind(1, email)
      .run();
  db_.prepare("DELETE FROM sign_in_failed_tries WHERE failed_at <= ?")
      .bind(1, now - limits_.failure_window_ms)
      .run();
  db_.prepare("INSERT INTO sign_in_failed_tries(email, failed_at) VALUES(?, ?)")
      .bind(1, email)
      .bind(2, now)
      .run();
  auto query = db_.prepare("SELECT COUNT(*) FROM sign_in_failed_tries WHERE email = ?");
  query.bind(1, email);
  query.step();
  if (query.integer(0) >= limits_.failures_before_lockout) lock_out(email, now);
}

void SignInLimiter::lock_out(const std::string& email, std::int64_t now) {
  auto query = db_.prepare("SELECT lockouts FROM sign_in_failures WHERE email = ?");
  query.bind(1, email);
  const std::int64_t lockouts = (query.step() ? query.integer(0) : 0) + 1;
  std::int64_t lockout_ms = limits_.first_lockout_ms;
  // With a first lock-out of 60000 ms and a maximum of 200000, the third one doubles to 120000,
  // then 240000, and is cut to 200000 below. Stopping at the maximum also keeps a large lock-out
  // count from overflowing the value.
  for (std::int64_t i = 1; i < lockouts && lockout_ms < limits_.max_lockout_ms; ++i) {
    lockout_ms *= 2;
  }
  lockout_ms = std::min(lockout_ms, limits_.max_lockout_ms);
  db_.prepare(
         "INSERT INTO sign_in_failures(email, lockouts, locked_until) VALUES(?, ?, ?) "
         "ON CONFLICT(email) DO UPDATE SET lockouts = excluded.lockouts, "
         "locked_until = excluded.locked_until")
      .bind(1, email)
      .bind(2, lockouts)
      .bind(3, now + lockout_ms)
      .run();
  // The code that was guessed on is used up; the tries that led to the lock are spent with it.
  db_.prepare("UPDATE sign_in_code_tries SET allowed = failures WHERE email = ?")
      .bind(1, email)
      .run();
  // With the window emptied, the next lock-out needs the full number of failures again.
  db_.prepare("DELETE FROM sign_in_failed_tries WHERE email = ?").bind(1, email).run();
}

void SignInLimiter::record_success(const std::string& email) {
  // A table name cannot be a bound parameter, so it is joined into the text from this fixed list.
  // Dropping the lock-out count makes the next lock-out start at the first length again.
  for (const char* table : {"sign_in_failures", "sign_in_failed_tries", "sign_in_code_tries"}) {
    db_.prepare(std::string("DELETE FROM ") + table + " WHERE email = ?").bind(1, email).run();
  }
}

}  // namespace quoma::service
