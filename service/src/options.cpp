/*
 * Turns the argument list into an Options value or an error text. parse_options walks the list
 * once, runs the values that need a fixed form through the validators above it, and returns at the
 * first problem, so a caller gets either complete options or none. An option that is repeated
 * appends where its field is a list and otherwise replaces the earlier value. The rule that ties
 * the certificate to its key waits until the list has been read, because the two can come in
 * either order.
 */
#include "options.h"

#include <cctype>
#include <charconv>

#include "forwarded_for.h"

namespace quoma::service {
namespace {

// A whole number from `min` to `max`.
bool parse_count(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& value) {
  std::int64_t parsed = 0;
  // from_chars skips no leading spaces and takes no plus sign, and it reports empty text and
  // overflow through ec. Comparing `end` with the end of the text refuses leftovers: "80x" parses
  // as 80 but stops at the x and fails.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || parsed < min || parsed > max) {
    return false;
  }
  // Written only after every check has passed, so the caller's variable keeps its earlier value on
  // failure.
  value = parsed;
  return true;
}

bool parse_port(const std::string& text, int& port) {
  std::int64_t value = 0;
  // 0 is let through because it asks for a free port. The upper bound also makes the cast to int
  // lossless.
  if (!parse_count(text, 0, 65535, value)) return false;
  port = static_cast<int>(value);
  return true;
}

bool valid_base_path(const std::string& path) {
  if (path.empty()) return true;
  // RequestGuard::check_write cuts this prefix off a request path and expects the rest to start
  // with a slash: "/api" taken from "/api/auth/avatar" leaves "/auth/avatar". With a trailing
  // slash in the prefix that leading slash would be lost and no route would match.
  if (path.front() != '/' || path.back() == '/') return false;
  for (const char c : path) {
    // The ranges are spelled out so that the result does not depend on the C locale. Spaces, "%",
    // "?" and "#" are all refused.
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '-' || c == '_' || c == '.';
    if (!safe) return false;
  }
  return true;
}

// scheme "://" host [":" port], nothing after it.
bool valid_origin(const std::string& origin) {
  const auto separator = origin.find("://");
  // A separator at position 0 means that the scheme is empty, as in "://host".
  if (separator == std::string::npos || separator == 0) return false;
  const std::string rest = origin.substr(separator + 3);
  if (rest.empty()) return false;
  for (const char c : rest) {
    const bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
                         c == ':' || c == '[' || c == ']';
    if (!allowed) return false;
  }
  return true;
}

bool valid_host_name(const std::string& host) {
  // 253 characters is the longest a DNS name can be in text form. A colon is refused below, so a
  // port cannot be part of the name; host_name_of likewise drops the port from the Host header
  // before the two are compared.
  if (host.empty() || host.size() > 253) return false;
  for (const char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  }
  return true;
}

}  // namespace

// The defaults in this text are written by hand and have to follow the initial values in Options
// and SignInLimits. Mind the units: the 900 seconds shown here are failure_window_ms = 900000
// there.
std::string usage_text() {
  return R"(usage: quoma-service [options]

  --port N                  API port on 127.0.0.1 (default 47810; 0 picks a free one)
  --objects-port N          objects port on 127.0.0.1 (default 47811; 0 picks a free one)
  --db PATH|URI             SQLite database file (default :memory:), or a PostgreSQL database
                            shared with other instances: postgresql://HOST[:PORT]/NAME?...
                            (a password goes in PGPASSWORD or PGPASSFILE, never in the URI;
                            shared instances need QUOMA_SIGN_IN_CODE_KEY and
                            QUOMA_OBJECT_URL_KEY, the same on all of them)
  --tls-cert PATH           serve HTTPS with this certificate (needs --tls-key)
  --tls-key PATH            private key of --tls-cert
  --static DIR              also serve the files of DIR at /
  --base-path /PATH         serve the API under this path
  --public-origin ORIGIN    the API's origin as devices reach it (a balancer's, for example
                            https://sync.example.org); names avatars (default: this instance's)
  --public-objects-origin ORIGIN  the objects server's origin as devices reach it; signed file
                            URLs name it (default: this instance's objects port)
  --min-build BUILD         refuse sync from client builds below BUILD
  --allow-origin ORIGIN     a web origin that may call the API besides quoma-app://localhost
                            (repeatable; used by CORS and by the origin check of writes)
  --allow-host NAME         a host name to answer for besides 127.0.0.1, localhost and ::1
                            (repeatable; other Host headers are answered 421)
  --trusted-proxy ADDRESS   a balancer's address: its requests count as coming from the device
                            its X-Forwarded-For names (sign-in limits per client address, test
                            control's loopback check); repeatable
  --sign-in-failures N      failed code checks per address within the failure window before a
                            lock-out, and per code (default 5; 0 turns lock-outs off)
  --sign-in-failure-window S  the window failed checks are counted in, in seconds (default 900)
  --sign-in-lockout S       first lock-out in seconds (default 60); each further one doubles
  --sign-in-lockout-max S   longest lock-out in seconds (default 3600)
  --code-requests N         code requests per address and per client address within the
                            window (default 5; 0 turns the limit off); more answer 429
  --code-request-window S   that window in seconds (default 600)
  --no-sign-in-limits       turns lock-outs and the request limit off (tests only)
  --max-connections N       open connections at once (default 4096); more are answered 503
  --idle-timeout MS         time for a request's first byte in milliseconds (default 10000)
  --header-timeout MS       time from that byte to the end of the headers (default 10000)
  --body-timeout MS         longest pause while a body arrives (default 30000)
  --test-control            serve /__test/* to loopback peers
  --print-otp               print sign-in codes and invitations on standard output
                            (development only)
  --help                    print this text
)";
}

ParsedOptions parse_options(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // Options without a value come first and `continue`, so that one of them at the end of the
    // list does not run into the check for a missing value.
    if (name == "--test-control") {
      options.test_control = true;
      continue;
    }
    if (name == "--print-otp") {
      options.print_otp = true;
      continue;
    }
    if (name == "--no-sign-in-limits") {
      // Arguments take effect in order. "--no-sign-in-limits --code-requests 3" ends with a
      // request limit of 3, while the reverse order ends with 0.
      options.sign_in.failures_before_lockout = 0;
      options.sign_in.code_requests = 0;
      continue;
    }
    if (name == "--help" || name == "-h") {
      // Parsing goes on after --help, so a bad argument later in the list still produces an error
      // instead of options with `help` set.
      options.help = true;
      continue;
    }
    // This comes before the name is looked up, so an unknown option in the last position is
    // reported as missing its value.
    if (i + 1 >= args.size()) return {std::nullopt, "missing value for " + name};
    // Moves the index past the value, so the loop's own increment lands on the next option. The
    // value is taken as it stands, even when it begins with dashes.
    const std::string& value = args[++i];
    if (name == "--port" || name == "--objects-port") {
      int& port = name == "--port" ? options.port : options.objects_port;
      if (!parse_port(value, port)) return {std::nullopt, "invalid port: " + value};
    } else if (name == "--db") {
      options.db_path = value;
    } else if (name == "--tls-cert") {
      options.tls_cert = value;
    } else if (name == "--tls-key") {
      options.tls_key = value;
    } else if (name == "--static") {
      options.static_dir = value;
    } else if (name == "--min-build") {
      options.min_build = value;
    } else if (name == "--sign-in-failures" || name == "--code-requests") {
      std::int64_t count = 0;
      // A million fits an int, so the narrowing below loses nothing. 0 is accepted because it
      // turns the limit off.
      if (!parse_count(value, 0, 1000000, count)) return {std::nullopt, "invalid count: " + value};
      int& limit = name == "--sign-in-failures" ? options.sign_in.failures_before_lockout
                                                : options.sign_in.code_requests;
      limit = static_cast<int>(count);
    } else if (name == "--sign-in-lockout" || name == "--sign-in-lockout-max" ||
               name == "--sign-in-failure-window" || name == "--code-request-window") {
      std::int64_t seconds = 0;
      // From one second to 31 days. The longest is 2678400 seconds, which becomes 2678400000
      // milliseconds below; that is more than a 32-bit int holds, hence the 64-bit fields.
      if (!parse_count(value, 1, 31LL * 24 * 3600, seconds)) {
        return {std::nullopt, "invalid number of seconds: " + value};
      }
      std::int64_t& limit = name == "--sign-in-lockout"       ? options.sign_in.first_lockout_ms
                            : name == "--sign-in-lockout-max" ? options.sign_in.max_lockout_ms
                            : name == "--sign-in-failure-window"
                                ? options.sign_in.failure_window_ms
                                : options.sign_in.request_window_ms;
      limit = seconds * 1000;
    } else if (name == "--max-connections") {
      std::int64_t count = 0;
      if (!parse_count(value, 1, 1000000, count)) return {std::nullopt, "invalid count: " + value};
      options.max_connections = static_cast<std::size_t>(count);
    } else if (name == "--idle-timeout" || name == "--header-timeout" || name == "--body-timeout") {
      std::int64_t ms = 0;
      // The upper bound is one hour. 0 is refused, so a timeout cannot be switched off this way.
      if (!parse_count(value, 1, 3600000, ms)) {
        return {std::nullopt, "invalid number of milliseconds: " + value};
      }
      (name == "--idle-timeout"     ? options.idle_timeout_ms
       : name == "--header-timeout" ? options.header_timeout_ms
                                    : options.body_timeout_ms) = ms;
    } else if (name == "--allow-origin") {
      if (!valid_origin(value)) return {std::nullopt, "invalid origin: " + value};
      options.web_origins.push_back(value);
    } else if (name == "--public-origin" || name == "--public-objects-origin") {
      if (!valid_origin(value)) return {std::nullopt, "invalid origin: " + value};
      (name == "--public-origin" ? options.public_origin : options.public_objects_origin) = value;
    } else if (name == "--trusted-proxy") {
      // The canonical form is stored, not the text as it was typed. An empty result counts as an
      // invalid address.
      const std::string address = canonical_address(value);
      if (address.empty()) return {std::nullopt, "invalid address: " + value};
      options.trusted_proxies.push_back(address);
    } else if (name == "--allow-host") {
      if (!valid_host_name(value)) return {std::nullopt, "invalid host name: " + value};
      options.served_hosts.push_back(value);
    } else if (name == "--base-path") {
      // Works on a copy so that the error can quote the text as given. Trailing slashes are
      // dropped before the check: "/api//" becomes "/api", and "/" becomes "", which means no
      // prefix.
      std::string path = value;
      while (!path.empty() && path.back() == '/') path.pop_back();
      if (!valid_base_path(path)) return {std::nullopt, "invalid base path: " + value};
      options.base_path = path;
    } else {
      return {std::nullopt, "unknown option: " + name};
    }
  }
  // The two tests differ exactly when one of the files is given without the other; both set or
  // both left out pass.
  if (options.tls_cert.empty() != options.tls_key.empty()) {
    return {std::nullopt, "--tls-cert and --tls-key go together"};
  }
  return {options, {}};
}

}  // namespace quoma::service
