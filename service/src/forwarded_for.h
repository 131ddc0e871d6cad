// The address of the device behind a request. A balancer in front of the instances reaches them
// from its own address and names the device's in X-Forwarded-For, each proxy on the way appending
// the address it was reached from. Only the entries appended by trusted proxies are believed: the
// walk goes from the connection's peer leftwards while the hop is a trusted proxy, and stops at
// the first hop that is not one; anything further left is what the device itself claimed.
#pragma once

#include <string>
#include <vector>

#include "http_message.h"

namespace quoma::service {

// `peer` is the connection's remote address; `trusted_proxies` holds addresses in their canonical
// form (see `canonical_address`). An entry that is not an address ends the walk at the hop before.
std::string client_address(const std::string& peer, const HeaderMap& headers,
                           const std::vector<std::string>& trusted_proxies);

// The address's canonical text ("::1", "192.0.2.1"), or "" when the text is not an address.
std::string canonical_address(const std::string& text);

}  // namespace quoma::service
