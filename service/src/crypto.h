// Randomness, digests, message authentication and secret comparison for the service.
#pragma once

#include <string>
#include <string_view>

namespace quoma::service {

// Lowercase hex text of `bytes` random bytes from the system's generator.
std::string random_hex(std::size_t bytes);

// Lowercase hex SHA-256 of `data`.
std::string sha256_hex(std::string_view data);

// Lowercase hex HMAC-SHA256 of `message` under `key`.
std::string hmac_sha256_hex(std::string_view key, std::string_view message);

// Compares two secrets in time that depends only on their lengths.
bool secrets_equal(std::string_view a, std::string_view b);

}  // namespace quoma::service
