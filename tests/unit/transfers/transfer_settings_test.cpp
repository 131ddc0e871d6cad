/*
 * Checks three things a transfer relies on: which proxy variable wins, which bytes a header value
 * may hold, and that the built-in root certificates are plentiful. The proxy cases feed a
 * map-backed lookup to the settings reader in place of the process environment.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "src/net/ca_roots.hpp"
#include "src/net/transfer_client.hpp"

namespace quoma::net {
namespace {

// The map is captured by value, so the lookup stays usable after this function returns.
EnvironmentLookup environment(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    // Absent and empty are kept apart here: a variable set to "" is returned as an empty string,
    // and the HTTPS_PROXY "" case expects the search to go on to all_proxy.
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ProxySettings, FollowTheVariablesInTheirOrder) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* proxy;
    const char* no_proxy;
  };
  const Case cases[] = {
      {{}, "", ""},
      {{{"HTTPS_PROXY", "a"}, {"https_proxy", "b"}, {"ALL_PROXY", "c"}, {"all_proxy", "d"}},
       "a",
       ""},
      {{{"https_proxy", "b"}, {"ALL_PROXY", "c"}, {"all_proxy", "d"}}, "b", ""},
      {{{"ALL_PROXY", "c"}, {"all_proxy", "d"}}, "c", ""},
      {{{"all_proxy", "d"}}, "d", ""},
      {{{"HTTPS_PROXY", ""}, {"all_proxy", "d"}}, "d", ""},
      {{{"HTTP_PROXY", "h"}, {"http_proxy", "h"}}, "", ""},
      {{{"NO_PROXY", "x"}, {"no_proxy", "y"}}, "", "x"},
      {{{"no_proxy", "y"}}, "", "y"},
  };
  for (const Case& c : cases) {
    const ProxySettings settings = ProxySettings::from_environment(environment(c.env));
    EXPECT_EQ(settings.proxy, c.proxy);
    EXPECT_EQ(settings.no_proxy, c.no_proxy);
  }
}

TEST(HeaderValues, OnlyTabVisibleAsciiSpaceAndHighBytesPass) {
  for (const char* ok : {"", "image/png", "text/plain; charset=utf-8", "a\tb", "\xc3\xa9", " x "}) {
    EXPECT_TRUE(is_valid_header_value(ok)) << ok;
  }
  // The explicit length 3 keeps the NUL inside the string; without it the text would end at "a".
  for (const std::string& bad : {std::string("a\nb"), std::string("a\rb"), std::string("a\x7f"),
                                 std::string("a\0b", 3), std::string("\x01")}) {
    EXPECT_FALSE(is_valid_header_value(bad));
  }
}

TEST(CompiledInRoots, HoldThePublicAuthoritiesAsPem) {
  const std::string_view roots = compiled_in_roots();
  std::size_t count = 0;
  for (std::size_t at = roots.find("-----BEGIN CERTIFICATE-----"); at != std::string_view::npos;
       at = roots.find("-----BEGIN CERTIFICATE-----", at + 1)) {
    ++count;
  }
  EXPECT_GT(count, 100u);
  EXPECT_EQ(roots.find('\r'), std::string_view::npos);
}

}  // namespace
}  // namespace quoma::net
