// The device's address behind trusted proxies: only what trusted hops appended is believed.
#include "forwarded_for.h"

#include <gtest/gtest.h>

namespace quoma::service {
namespace {

// The expected values describe a walk from the peer back through the header entries, right to
// left: it goes on while the address reached is in the trusted list and stops at the first one
// that is not. Entries further left are the device's own claim, so of two unlisted entries the
// right one wins.
TEST(ClientAddress, BelievesOnlyTheEntriesTrustedProxiesAppended) {
  const std::vector<std::string> trusted = {"127.0.0.1", "10.0.0.2"};
  struct Case {
    const char* name;
    std::string peer;
    std::vector<std::string> forwarded;  // one X-Forwarded-For header each
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a peer that is no proxy is the device", "198.51.100.7", {"203.0.113.5"}, "198.51.100.7"},
      {"a proxy names the device", "127.0.0.1", {"203.0.113.5"}, "203.0.113.5"},
      {"what the device claimed stays unbelieved",
       "127.0.0.1",
       {"192.0.2.66, 203.0.113.5"},
       "203.0.113.5"},
      {"a chain of trusted proxies", "127.0.0.1", {"203.0.113.5, 10.0.0.2"}, "203.0.113.5"},
      {"headers count in the order they came",
       "127.0.0.1",
       {"192.0.2.66", "203.0.113.5"},
       "203.0.113.5"},
      {"a proxy that names nobody is the device", "127.0.0.1", {}, "127.0.0.1"},
      {"an entry that is no address ends the walk",
       "127.0.0.1",
       {"203.0.113.5, bogus"},
       "127.0.0.1"},
      {"addresses are compared in canonical form", "127.0.0.1", {" 2001:DB8::1 "}, "2001:db8::1"},
  };
  for (const auto& c : cases) {
    HeaderMap headers;
    // One header per value, so the two-header case checks that separate headers are joined in
    // arrival order before the walk.
    for (const auto& value : c.forwarded) headers.emplace("x-forwarded-for", value);
    EXPECT_EQ(client_address(c.peer, headers, trusted), c.expected) << c.name;
  }
}

// A host name is not resolved and a port is not cut off; both inputs are refused whole.
TEST(ClientAddress, CanonicalAddressRefusesWhatIsNoAddress) {
  EXPECT_EQ(canonical_address("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(canonical_address("0:0:0:0:0:0:0:1"), "::1");
  EXPECT_EQ(canonical_address("localhost"), "");
  EXPECT_EQ(canonical_address("203.0.113.5:443"), "");
}

}  // namespace
}  // namespace quoma::service
