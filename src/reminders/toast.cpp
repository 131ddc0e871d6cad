/*
 * Checks and builds the text of a reminder toast, without state of its own. A title passes
 * is_xml_text and then escape_xml on its way into the document. A target passes parse_target first
 * and reaches toast_xml as a launch path, which goes in unescaped: the accepted forms consist of
 * ASCII letters, digits, ':', '_', '-' and '/', none of which needs escaping in an attribute.
 */
#include "src/reminders/toast.hpp"

#include <vector>

#include "src/util/hex.hpp"
#include "src/util/sha256.hpp"
#include "src/util/utf.hpp"

namespace quoma::reminders {
namespace {

// Leaves out the control characters except tab, line feed and carriage return, the surrogates, and
// 0xFFFE and 0xFFFF.
constexpr bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The search goes on behind each match in the old text, so inserted text is not searched again and
// "&" can become "&amp;" without looping. `from` must not be empty, or the search would not
// advance.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  out.append(text, start);
  text = std::move(out);
}

}  // namespace

std::string reminder_toast_id(std::string_view id) {
  return util::hex_encode(util::sha256(id)).substr(0, 16);
}

bool is_valid_target_segment(std::string_view segment) {
  if (segment.empty()) return false;
  for (char c : segment) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == ':' || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

std::optional<std::string> parse_target(std::string_view target) {
  const std::size_t first = target.find_first_not_of('/');
  const std::string_view path =
      first == std::string_view::npos ? std::string_view() : target.substr(first);
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // Empty segments are kept, which makes stray slashes fail the checks below: "item/a1/" splits
  // into "item", "a1" and "", three segments, and is refused.
  while (true) {
    const std::size_t slash = path.find('/', start);
    segments.push_back(path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  const bool item =
      segments.size() == 2 && segments[0] == "item" && is_valid_target_segment(segments[1]);
  const bool shared = segments.size() == 4 && segments[0] == "shared" &&
                      is_valid_target_segment(segments[1]) && segments[2] == "item" &&
                      is_valid_target_segment(segments[3]);
  if (!item && !shared) return std::nullopt;
  return std::string(path);
}

std::string escape_xml(std::string_view text) {
  std::string out(text);
  // Done later, this would turn the "&lt;" made from "<" into "&amp;lt;".
  replace_all(out, "&", "&amp;");
  replace_all(out, "<", "&lt;");
  replace_all(out, ">", "&gt;");
  replace_all(out, "\"", "&quot;");
  replace_all(out, "'", "&apos;");
  return out;
}

bool is_xml_text(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const util::Utf8Step step = util::next_code_point(text, pos);
    // Validity is checked before the step's length is used to advance. Empty text passes.
    if (!step.valid || !is_xml_char(step.code_point)) return false;
    pos += step.length;
  }
  return true;
}

std::optional<std::string> toast_xml(std::string_view title,
                                     const std::optional<std::string>& launch_path) {
  if (!is_xml_text(title)) return std::nullopt;
  std::string xml = "<toast";
  if (launch_path) {
    xml += " activationType=\"protocol\" launch=\"";
    xml += kLaunchPrefix;
    xml += *launch_path;
    xml += '"';
  }
  xml += "><visual><binding template=\"ToastGeneric\"><text>";
  xml += escape_xml(title);
  xml += "</text></binding></visual></toast>";
  return xml;
}

}  // namespace quoma::reminders
