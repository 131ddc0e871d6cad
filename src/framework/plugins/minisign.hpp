#pragma once

// Verification of minisign signatures (Ed25519): the public key as the updater's settings carry
// it, and a signature file as the update feed carries it, both as standard base64 of the file.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quoma::framework {

struct MinisignPublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// The key of a public-key file given as standard base64 of its text; nullopt for anything else.
std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file);

// Checks `message` against a signature file given as standard base64 of its text: the key id
// must match, the signature must verify over the message ("Ed") or its BLAKE2b-512 digest ("ED"),
// and the global signature over the signature and the trusted comment. nullopt when it holds,
// else the reason.
std::optional<std::string> verify_minisign(const MinisignPublicKey& key,
                                           std::string_view base64_signature_file,
                                           std::string_view message);

}  // namespace quoma::framework
