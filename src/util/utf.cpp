/*
 * Decodes, checks and encodes UTF-8. next_code_point is the one decoder here: the validity check,
 * the strict and lossy decoders, the control character search and the UTF-16 count all loop over
 * it and advance by the length it reports. That length is at least 1 even for ill-formed input, so
 * the loops end. append_utf8 goes the other way and supplies the replacement bytes for the lossy
 * decoder.
 */
#include "src/util/utf.hpp"

namespace quoma::util {

Utf8Step next_code_point(std::string_view text, std::size_t pos) {
  const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte_at(pos);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t needed = 0;
  char32_t value = 0;
  // The range allowed for the next continuation byte. Only the byte after E0, ED, F0 or F4 has a
  // narrower one, which shuts out overlong forms, surrogates and values above U+10FFFF.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    value = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {kReplacementCharacter, 1, false};
  }

  std::size_t length = 1;
  while (length <= needed) {
    if (pos + length >= text.size()) return {kReplacementCharacter, length, false};
    const unsigned char next = byte_at(pos + length);
    // The byte that does not fit is left unconsumed and becomes the next lead: E2 82 41 gives an
    // invalid step of length 2, then a valid 'A'.
    if (next < lower || next > upper) return {kReplacementCharacter, length, false};
    lower = 0x80;
    upper = 0xBF;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3F);
    ++length;
  }
  return {value, length, true};
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = next_code_point(text, pos);
    if (!step.valid) return false;
    pos += step.length;
  }
  return true;
}

std::optional<std::u32string> decode_utf8(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so this is enough for the whole result.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = next_code_point(text, pos);
    if (!step.valid) return std::nullopt;
    out.push_back(step.code_point);
    pos += step.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
    code_point = kReplacementCharacter;
  }
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string decode_utf8_lossy(std::string_view text) {
  std::string out;
  // Only a starting size: one stray byte grows into the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = next_code_point(text, pos);
    if (step.valid) {
      out.append(text.substr(pos, step.length));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
    pos += step.length;
  }
  return out;
}

bool contains_control_character(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = next_code_point(text, pos);
    if (is_control_character(step.code_point)) return true;
    pos += step.length;
  }
  return false;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = next_code_point(text, pos);
    units += step.code_point > 0xFFFF ? 2 : 1;
    pos += step.length;
  }
  return units;
}

}  // namespace quoma::util
