/*
 * Checks a message against a minisign signature with OpenSSL. Both the key file and the signature
 * file arrive as base64 of their whole text, and inside that text single lines are base64 again,
 * so decoding happens twice: decode_text for the file, decode_exact for a line.
 * parse_minisign_public_key yields the key that verify_minisign needs, and the latter checks two
 * signatures, one over the message and one over the first signature plus its comment.
 */
#include "src/framework/plugins/minisign.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "src/util/base64.hpp"
#include "src/util/owned.hpp"

namespace quoma::framework {
namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::string> decode_text(std::string_view base64) {
  auto bytes = util::base64_decode(base64);
  if (!bytes) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// Never returns an empty list. "a\nb\n" gives "a", "b" and an empty last line, so callers test for
// a minimum count of lines. A carriage return before the line break is dropped.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The exact size is what lets callers copy from fixed offsets without further checks.
std::optional<std::vector<std::byte>> decode_exact(std::string_view base64, std::size_t size) {
  auto bytes = util::base64_decode(base64);
  if (!bytes || bytes->size() != size) return std::nullopt;
  return bytes;
}

// signature must point to 64 bytes. No digest is named because Ed25519 does its own hashing and
// takes the message in one call. OpenSSL may also answer with a negative error, so only 1 counts
// as valid.
bool ed25519_verify(const MinisignPublicKey& key, const unsigned char* signature,
                    std::string_view message) {
  util::Owned<EVP_PKEY, EVP_PKEY_free> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  util::Owned<EVP_MD_CTX, EVP_MD_CTX_free> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    return false;
  return EVP_DigestVerify(ctx.get(), signature, 64,
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

std::optional<std::string> blake2b512(std::string_view message) {
  unsigned char digest[64];
  unsigned int length = 0;
  if (EVP_Digest(message.data(), message.size(), digest, &length, EVP_blake2b512(), nullptr) != 1 ||
      length != 64) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file) {
  const auto text = decode_text(base64_file);
  if (!text) return std::nullopt;
  const auto lines = lines_of(*text);
  if (lines.size() < 2 || lines[0].rfind("untrusted comment:", 0) != 0) return std::nullopt;
  // 42 bytes: the two letters "Ed", 8 of key identifier, 32 of key.
  const auto raw = decode_exact(lines[1], 42);
  if (!raw || std::memcmp(raw->data(), "Ed", 2) != 0) return std::nullopt;
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

// Returns nullopt when the signature holds, and otherwise the text of the failure.
std::optional<std::string> verify_minisign(const MinisignPublicKey& key,
                                           std::string_view base64_signature_file,
                                           std::string_view message) {
  const auto text = decode_text(base64_signature_file);
  if (!text) return "the signature is not base64 text";
  const auto lines = lines_of(*text);
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0 ||
      lines[2].rfind(kTrustedPrefix, 0) != 0) {
    return "the signature file is malformed";
  }
  // 74 bytes: 2 of algorithm, 8 of key identifier, 64 of signature, hence sig + 2 and sig + 10
  // below. The global signature is a bare 64 bytes.
  const auto signature = decode_exact(lines[1], 74);
  const auto global = decode_exact(lines[3], 64);
  if (!signature || !global) return "the signature file is malformed";
  const auto* sig = reinterpret_cast<const unsigned char*>(signature->data());
  // Tested before any verification so that a wrong key gets its own message instead of looking
  // like a changed package.
  if (std::memcmp(sig + 2, key.key_id.data(), 8) != 0) {
    return "the signature was made with another key: its key identifier does not match the public "
           "key";
  }
  bool valid = false;
  // "ED" signs the 64-byte BLAKE2b digest of the message, "Ed" the message itself. If hashing
  // fails, valid stays false.
  if (std::memcmp(sig, "ED", 2) == 0) {
    const auto digest = blake2b512(message);
    valid = digest && ed25519_verify(key, sig + 10, *digest);
  } else if (std::memcmp(sig, "Ed", 2) == 0) {
    valid = ed25519_verify(key, sig + 10, message);
  } else {
    return "the signature uses an unknown algorithm";
  }
  if (!valid) return "the signature does not match the package";
  // The second signature covers the 64 raw signature bytes followed by the comment without its
  // prefix: "trusted comment: v1" adds just "v1". The explicit length matters, as the raw bytes
  // may include zeros. The first line of the file is covered by neither signature.
  std::string signed_comment(reinterpret_cast<const char*>(sig + 10), 64);
  signed_comment += lines[2].substr(kTrustedPrefix.size());
  if (!ed25519_verify(key, reinterpret_cast<const unsigned char*>(global->data()),
                      signed_comment)) {
    return "the signature's trusted comment does not match its global signature";
  }
  return std::nullopt;
}

}  // namespace quoma::framework
