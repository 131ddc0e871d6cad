#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quoma::net {

// An absolute https address as the web's URL rules parse and normalise it.
struct HttpsUrl {
  std::string host;  // serialised: a lower-case ASCII domain, dotted IPv4 or [IPv6]
  std::optional<std::uint16_t> port;  // absent for the default port 443
  std::string path_and_query;         // percent-encoded, dot segments resolved, starts with "/"
  bool has_user_name = false;         // a non-empty user name was given
  bool has_password = false;          // a ":" appeared before the "@", even with nothing after it

  // The address without its credentials and fragment, as a request goes to it.
  std::string href() const;
};

// Parses `text` by the WHATWG URL rules for the https scheme, without a base address. Any other
// scheme, or a text that fails those rules (no host, an invalid host or port), gives nothing.
std::optional<HttpsUrl> parse_https_url(std::string_view text);

}  // namespace quoma::net
