/*
 * Finds the address a request came from by walking X-Forwarded-For backwards from the connection's
 * peer. forwarded_entries flattens the headers into one list, and each visited entry goes through
 * canonical_address, so comparing it as text with the trusted list works.
 */
#include "forwarded_for.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>

namespace quoma::service {
namespace {

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Every entry of every X-Forwarded-For header, in the order the hops appended them.
std::vector<std::string> forwarded_entries(const HeaderMap& headers) {
  std::vector<std::string> entries;
  const auto [begin, end] = headers.equal_range("X-Forwarded-For");
  for (auto it = begin; it != end; ++it) {
    std::string_view rest = it->second;
    for (;;) {
      const auto comma = rest.find(',');
      // An empty header or two adjacent commas give an empty entry, which ends the walk when
      // reached.
      entries.push_back(trimmed(rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return entries;
}

}  // namespace

std::string canonical_address(const std::string& text) {
  boost::system::error_code error;
  const auto address = boost::asio::ip::make_address(text, error);
  return error ? std::string() : address.to_string();
}

std::string client_address(const std::string& peer, const HeaderMap& headers,
                           const std::vector<std::string>& trusted_proxies) {
  const auto trusted = [&](const std::string& address) {
    return std::find(trusted_proxies.begin(), trusted_proxies.end(), address) !=
           trusted_proxies.end();
  };
  std::string hop = peer;
  if (!trusted(hop)) return hop;
  const std::vector<std::string> entries = forwarded_entries(headers);
  // With peer P, entries X, D, Q from left to right, and P and Q trusted, hop goes from P to Q to
  // D and stops there; X is not looked at.
  for (auto it = entries.rbegin(); it != entries.rend() && trusted(hop); ++it) {
    const std::string address = canonical_address(*it);
    if (address.empty()) break;
    hop = address;
  }
  return hop;
}

}  // namespace quoma::service
