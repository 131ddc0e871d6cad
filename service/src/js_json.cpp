#include "js_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

namespace quoma::service {
namespace {

void append_string(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0x0f]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void append_value(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      // Members in name order, so that equal objects in another member order write one text.
      std::vector<std::pair<const std::string*, const Json*>> members;
      members.reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) {
        members.emplace_back(&it.key(), &it.value());
      }
      std::sort(members.begin(), members.end(),
                [](const auto& a, const auto& b) { return compare_utf16(*a.first, *b.first) < 0; });
      out.push_back('{');
      bool first = true;
      for (const auto& [name, member] : members) {
        if (!first) out.push_back(',');
        first = false;
        append_string(out, *name);
        out.push_back(':');
        append_value(out, *member);
      }
      out.push_back('}');
      break;
    }
    case Json::value_t::array: {
      out.push_back('[');
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_value(out, value[i]);
      }
      out.push_back(']');
      break;
    }
    case Json::value_t::string:
      append_string(out, value.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // The client holds every number as a double.
      out += js_number_text(value.get<double>());
      break;
    default:
      out += "null";
  }
}

// The next code point of UTF-8 text at `pos`, advancing `pos`; a malformed byte counts as itself.
char32_t next_code_point(const std::string& text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
  char32_t point = extra == 3   ? lead & 0x07
                   : extra == 2 ? lead & 0x0f
                   : extra == 1 ? lead & 0x1f
                                : lead;
  for (; extra > 0 && pos < text.size(); --extra) {
    point = (point << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3f);
  }
  return point;
}

// The first UTF-16 code unit of a code point, which is what decides the order between two code
// points (a second unit is only compared when the first ones are equal, and then code point
// order and unit order agree).
char32_t lead_unit(char32_t point) {
  return point >= 0x10000 ? 0xd800 + ((point - 0x10000) >> 10) : point;
}

// The code unit of a "\uXXXX" escape at `pos` (the backslash), or -1.
int escaped_unit(const std::string& text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high(int unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool is_low(int unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

}  // namespace

std::string replace_lone_surrogates(std::string json_text) {
  // A backslash only ever starts an escape (outside texts it is no JSON at all), so escapes can
  // be found without tracking where texts begin and end.
  for (std::size_t pos = json_text.find('\\'); pos != std::string::npos;
       pos = json_text.find('\\', pos)) {
    const int unit = escaped_unit(json_text, pos);
    if (is_high(unit) && is_low(escaped_unit(json_text, pos + 6))) {
      pos += 12;
    } else if (is_high(unit) || is_low(unit)) {
      json_text.replace(pos, 6, "\\ufffd");
      pos += 6;
    } else {
      pos += 2;
    }
  }
  return json_text;
}

std::string js_json_text(const Json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::string js_number_text(double number) {
  if (!std::isfinite(number)) return "null";
  if (number == 0) return "0";
  // The shortest digits that read back as the same double, as JavaScript picks them.
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  if (ec != std::errc()) return "null";
  const std::string scientific(buffer, end);
  const auto e = scientific.find('e');
  std::string digits;
  bool negative = false;
  for (std::size_t i = 0; i < e; ++i) {
    if (scientific[i] == '-') {
      negative = true;
    } else if (scientific[i] != '.') {
      digits.push_back(scientific[i]);
    }
  }
  const int k = static_cast<int>(digits.size());
  const int n = std::atoi(scientific.c_str() + e + 1) + 1;  // the point sits after n digits

  std::string out = negative ? "-" : "";
  if (k <= n && n <= 21) {
    out += digits + std::string(n - k, '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, n) + "." + digits.substr(n);
  } else if (-6 < n && n <= 0) {
    out += "0." + std::string(-n, '0') + digits;
  } else {
    const int exponent = n - 1;
    out += digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exponent));
  }
  return out;
}

int compare_utf16(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = next_code_point(a, i);
    const char32_t y = next_code_point(b, j);
    if (x == y) continue;
    const char32_t lead_x = lead_unit(x);
    const char32_t lead_y = lead_unit(y);
    if (lead_x != lead_y) return lead_x < lead_y ? -1 : 1;
    return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace quoma::service
