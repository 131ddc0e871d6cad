/*
 * Makes version 4 UUIDs: uuid_v4 collects 16 random bytes from the kernel and uuid_v4_from_bytes
 * sets the fixed bits and formats them.
 */
#include "src/util/uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "src/util/hex.hpp"

namespace quoma::util {

std::string uuid_v4_from_bytes(std::array<std::byte, 16> bytes) {
  // Only the high nibble changes: 0xFF becomes 0x4F here, and 0xBF in byte 8.
  bytes[6] = (bytes[6] & std::byte{0x0F}) | std::byte{0x40};
  bytes[8] = (bytes[8] & std::byte{0x3F}) | std::byte{0x80};
  const std::string hex = hex_encode(bytes);
  return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
         hex.substr(16, 4) + '-' + hex.substr(20);
}

std::string uuid_v4() {
  std::array<std::byte, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from `filled`.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  return uuid_v4_from_bytes(bytes);
}

}  // namespace quoma::util
