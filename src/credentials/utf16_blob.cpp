/*
 * Converts credential text between UTF-8 and UTF-16LE bytes, refusing malformed input instead of
 * replacing it. Both directions size their output first, so that secret text is not scattered over
 * several blocks as it grows.
 */
#include "src/credentials/utf16_blob.hpp"

#include <string.h>

#include <cstdint>

#include "src/util/utf.hpp"

namespace quoma::credentials {
namespace {

void put_unit(SecretBytes& out, std::uint16_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace

std::optional<SecretBytes> encode_utf16le(std::string_view utf8) {
  SecretBytes out;
  out.reserve(util::utf16_length(utf8) * 2);
  for (std::size_t pos = 0; pos < utf8.size();) {
    const util::Utf8Step step = util::next_code_point(utf8, pos);
    if (!step.valid) return std::nullopt;
    pos += step.length;
    const char32_t c = step.code_point;
    if (c >= 0x10000) {
      // U+1F600 leaves v = 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
      // give 0xDE00.
      const char32_t v = c - 0x10000;
      put_unit(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
      put_unit(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      put_unit(out, static_cast<std::uint16_t>(c));
    }
  }
  return out;
}

std::optional<std::string> decode_utf16le(std::span<const std::uint8_t> blob) {
  if (blob.size() % 2 != 0) return std::nullopt;
  std::string out;
  // Room for the longest UTF-8 form (3 bytes per unit) so the text is never reallocated and no
  // unwiped copy is left behind.
  out.reserve(blob.size() / 2 * 3);
  // Unlike SecretBytes, a std::string does not wipe itself, so the part decoded so far is zeroed
  // before the blob is refused.
  auto refuse = [&out]() -> std::optional<std::string> {
    explicit_bzero(out.data(), out.size());
    return std::nullopt;
  };
  for (std::size_t i = 0; i < blob.size(); i += 2) {
    const char32_t unit = blob[i] | (blob[i + 1] << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate in the last unit has no partner. The length is even, so once i + 2 is in
      // range, i + 3 is too.
      if (i + 2 >= blob.size()) return refuse();
      const char32_t low = blob[i + 2] | (blob[i + 3] << 8);
      if (low < 0xDC00 || low > 0xDFFF) return refuse();
      util::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return refuse();
    } else {
      util::append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace quoma::credentials
