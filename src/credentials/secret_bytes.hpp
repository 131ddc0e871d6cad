/*
 * Zeroes a vector's block before giving it up, so that no secret bytes stay behind in freed
 * memory. The destructor and assignment wipe directly, and growth takes the same path: reserve()
 * copies into a new buffer and assigns it to this one, which wipes the outgrown block.
 */
#pragma once

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quoma::credentials {

// A byte buffer for secrets that wipes its contents before its memory is released.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecretBytes(const SecretBytes& other) : bytes_(other.bytes_) {}
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {}
  // The by-value parameter is already a separate buffer when wipe() runs, so self-assignment keeps
  // the bytes.
  SecretBytes& operator=(SecretBytes other) noexcept {
    wipe();
    bytes_.swap(other.bytes_);
    return *this;
  }
  ~SecretBytes() { wipe(); }

  void reserve(std::size_t n) {
    if (n <= bytes_.capacity()) return;
    SecretBytes grown;
    grown.bytes_.reserve(n);
    grown.bytes_.assign(bytes_.begin(), bytes_.end());
    *this = std::move(grown);
  }
  // Callers reserve() first so that appending never leaves an unwiped copy behind.
  void push_back(std::uint8_t byte) {
    // Grows before the vector has to, as its own reallocation would free the old block unwiped.
    // The first request is for 64 bytes; 64 full bytes then ask for 128.
    if (bytes_.size() == bytes_.capacity()) reserve(bytes_.empty() ? 64 : bytes_.size() * 2);
    bytes_.push_back(byte);
  }

  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::span<const std::uint8_t> view() const { return bytes_; }

  friend bool operator==(const SecretBytes& a, const SecretBytes& b) {
    return a.bytes_ == b.bytes_;
  }

 private:
  void wipe() {
    if (bytes_.capacity() != 0) explicit_bzero(bytes_.data(), bytes_.capacity());
  }
  std::vector<std::uint8_t> bytes_;
};

}  // namespace quoma::credentials
