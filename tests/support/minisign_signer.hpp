/*
 * Creates an Ed25519 key pair on construction and writes public keys and signatures as the text a
 * minisign verifier reads. For a signature, message_of picks the bytes to sign, raw_sign signs
 * them, and sign lays out the file. The key and signature lines carry a key id that pairs them,
 * and the finished file is Base64-encoded once more as a whole. Nothing changes after
 * construction, so one object can sign many messages.
 */
#pragma once

// A minisign key pair made for one test run with OpenSSL, and signatures in minisign's file
// format ("Ed" over the message, "ED" over its BLAKE2b-512 digest). No key is kept anywhere.

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "src/util/base64.hpp"

namespace quoma::testing {

class MinisignSigner {
 public:
  MinisignSigner() {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) {
      throw std::runtime_error("Ed25519 key generation failed");
    }
    key_.reset(raw);
    // The call takes the buffer size in length and writes back the size used; an Ed25519 public
    // key fills all 32 bytes.
    std::size_t length = public_key_.size();
    EVP_PKEY_get_raw_public_key(key_.get(), public_key_.data(), &length);
    // The id is A0 to A7 in hex for every signer, so two signers differ in their key but not in
    // their id. A test gets a differing id through other_id.
    for (std::size_t i = 0; i < key_id_.size(); ++i)
      key_id_[i] = static_cast<unsigned char>(0xA0 + i);
  }

  // Standard base64 of the public-key file, as the updater's settings carry it.
  std::string public_key_setting(const std::array<unsigned char, 8>* other_id = nullptr) const {
    // The line holds 2 + 8 + 32 = 42 bytes before encoding.
    std::string line = "Ed";
    line.append(reinterpret_cast<const char*>((other_id ? *other_id : key_id_).data()), 8);
    line.append(reinterpret_cast<const char*>(public_key_.data()), public_key_.size());
    return util::base64_encode("untrusted comment: minisign public key test\n" +
                               util::base64_encode(line) + "\n");
  }

  // Standard base64 of a signature file for `message`.
  std::string sign(std::string_view message, bool prehashed = true,
                   std::string trusted_comment = "timestamp:1 file:package") const {
    std::string signed_part = message_of(message, prehashed);
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(key_id_.data()), 8);
    const std::string signature = raw_sign(signed_part);
    line += signature;
    // The second signature covers the 64 raw signature bytes followed by the comment text without
    // its label, so altering either one invalidates it.
    const std::string global = raw_sign(signature + trusted_comment);
    return util::base64_encode("untrusted comment: signature from minisign secret key\n" +
                               util::base64_encode(line) + "\ntrusted comment: " + trusted_comment +
                               "\n" + util::base64_encode(global) + "\n");
  }

 private:
  static std::string message_of(std::string_view message, bool prehashed) {
    if (!prehashed) return std::string(message);
    unsigned char digest[64];
    unsigned int length = 0;
    EVP_Digest(message.data(), message.size(), digest, &length, EVP_blake2b512(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
  }

  std::string raw_sign(const std::string& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    // Ed25519 takes no separate digest, hence the null arguments, and signs the whole message in
    // one call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("Ed25519 signing failed");
    }
    // The explicit length matters because a signature may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(signature), length);
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
  std::array<unsigned char, 32> public_key_{};
  std::array<unsigned char, 8> key_id_{};
};

}  // namespace quoma::testing
