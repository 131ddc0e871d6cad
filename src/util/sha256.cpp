/*
 * Computes SHA-256 digests with OpenSSL's one-call EVP interface; the text overload hashes the
 * string's bytes as they are.
 */
#include "src/util/sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace quoma::util {

Sha256Digest sha256(std::span<const std::byte> bytes) {
  Sha256Digest digest{};
  unsigned int length = 0;
  // A failure or an unexpected length throws, so no partly filled digest is returned.
  if (EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()),
                 &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("SHA-256 computation failed");
  }
  return digest;
}

Sha256Digest sha256(std::string_view bytes) {
  return sha256(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

}  // namespace quoma::util
