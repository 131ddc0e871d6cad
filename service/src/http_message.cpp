/*
 * Turns raw request text into decoded values and gives handlers lookups over them. parse_query
 * splits a query and decodes both sides of each pair with percent_decode; parse_multipart gets the
 * boundary through header_parameter and cuts the body into parts. A value lookup that finds
 * nothing returns an empty value, so a caller that must tell absent from empty asks the matching
 * has method first.
 */
#include "http_message.h"

#include <algorithm>
#include <cctype>

namespace quoma::service {
namespace {

// std::tolower is undefined for negative values other than EOF, so a char that may be signed is
// converted first.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Sizes go first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of parameter `name` in a header value such as `form-data; name="a"; filename=b`.
std::string header_parameter(std::string_view value, std::string_view name) {
  // Skips the leading value, such as form-data; without a semicolon there are no parameters and
  // the result is empty.
  std::size_t pos = value.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = trim(value.substr(pos + 1));
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string_view key = trim(rest.substr(0, equals));
    rest = trim(rest.substr(equals + 1));
    std::string text;
    std::size_t used = 0;
    if (!rest.empty() && rest.front() == '"') {
      // A quoted value runs to the next quote, so a semicolon inside it does not end it.
      const std::size_t close = rest.find('"', 1);
      if (close == std::string_view::npos) return {};
      text = std::string(rest.substr(1, close - 1));
      used = close + 1;
    } else {
      used = std::min(rest.find(';'), rest.size());
      text = std::string(trim(rest.substr(0, used)));
    }
    if (equal_ignoring_case(key, name)) return text;
    const std::size_t next = rest.find(';', used);
    if (next == std::string_view::npos) return {};
    // rest is a trimmed view into value, so the pointer difference turns the offset in rest back
    // into a position in value.
    pos = static_cast<std::size_t>(rest.data() + next - value.data());
  }
  return {};
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  // Comparing lowered characters makes names that differ only in case equivalent keys, which find,
  // erase and equal_range on a HeaderMap rely on.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lower(x) < lower(y); });
}

bool Request::has_header(std::string_view name) const {
  return headers.find(std::string(name)) != headers.end();
}

std::string Request::get_header_value(std::string_view name) const {
  const auto it = headers.find(std::string(name));
  return it == headers.end() ? std::string() : it->second;
}

bool Request::has_param(const std::string& name) const { return params.count(name) > 0; }

std::string Request::get_param_value(const std::string& name) const {
  const auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

bool Request::is_multipart_form_data() const {
  const std::string type = get_header_value("Content-Type");
  // The media type is 19 characters long; cutting there ignores the boundary parameter that
  // follows.
  return equal_ignoring_case(std::string_view(type).substr(0, 19), "multipart/form-data");
}

bool Request::has_file(const std::string& name) const { return files.count(name) > 0; }

FormPart Request::get_file_value(const std::string& name) const {
  const auto it = files.find(name);
  return it == files.end() ? FormPart{} : it->second;
}

void Response::set_header(std::string name, std::string value) {
  // Adds another entry when the name is already present, while set_content replaces the content
  // type.
  headers.emplace(std::move(name), std::move(value));
}

bool Response::has_header(std::string_view name) const {
  return headers.find(std::string(name)) != headers.end();
}

void Response::set_content(std::string content, const std::string& content_type) {
  body = std::move(content);
  headers.erase("Content-Type");
  headers.emplace("Content-Type", content_type);
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie inside the text: "%41" becomes 4 * 16 + 1 = 65, the letter A, while
    // "%4" or "%zz" is copied unchanged.
    if (c == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  return out;
}

std::multimap<std::string, std::string> parse_query(std::string_view query) {
  std::multimap<std::string, std::string> params;
  while (!query.empty()) {
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, end);
    if (!pair.empty()) {
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) {
        // A name without an equals sign is kept with an empty value, so has_param still finds it.
        params.emplace(percent_decode(pair, true), std::string());
      } else {
        params.emplace(percent_decode(pair.substr(0, equals), true),
                       percent_decode(pair.substr(equals + 1), true));
      }
    }
    // After the last pair end + 1 lies past the text, and remove_prefix must not go beyond the
    // size.
    query.remove_prefix(std::min(end + 1, query.size()));
  }
  return params;
}

// Returns true only on reaching the closing delimiter. Parts stored before a malformed one stay in
// the map, so a caller must not use them after false.
bool parse_multipart(std::string_view content_type, std::string_view body,
                     std::multimap<std::string, FormPart>& parts) {
  const std::string boundary = header_parameter(content_type, "boundary");
  if (boundary.empty() || boundary.size() > 200) return false;
  const std::string delimiter = "--" + boundary;
  // Text before the first delimiter is skipped.
  std::size_t pos = body.find(delimiter);
  if (pos == std::string_view::npos) return false;
  pos += delimiter.size();
  while (true) {
    // At the top of each round pos is just after a delimiter: two dashes there close the body, a
    // line break begins another part.
    if (body.substr(pos, 2) == "--") return true;
    if (body.substr(pos, 2) != "\r\n") return false;
    pos += 2;
    const std::size_t header_end = body.find("\r\n\r\n", pos);
    if (header_end == std::string_view::npos) return false;
    FormPart part;
    std::string_view header_block = body.substr(pos, header_end - pos);
    while (!header_block.empty()) {
      const std::size_t line_end = std::min(header_block.find("\r\n"), header_block.size());
      const std::string_view line = header_block.substr(0, line_end);
      const std::size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        const std::string_view name = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (equal_ignoring_case(name, "Content-Disposition")) {
          part.name = header_parameter(value, "name");
          part.filename = header_parameter(value, "filename");
        } else if (equal_ignoring_case(name, "Content-Type")) {
          part.content_type = std::string(value);
        }
      }
      header_block.remove_prefix(std::min(line_end + 2, header_block.size()));
    }
    const std::size_t content_start = header_end + 4;
    // The line break before a delimiter belongs to the delimiter, not to the content, so a file
    // that ends in its own line break keeps it.
    const std::size_t next = body.find("\r\n" + delimiter, content_start);
    if (next == std::string_view::npos) return false;
    part.content = std::string(body.substr(content_start, next - content_start));
    // The key needs its own copy because part, with the name inside it, is moved into the same
    // entry.
    std::string name = part.name;
    parts.emplace(std::move(name), std::move(part));
    pos = next + 2 + delimiter.size();
  }
}

}  // namespace quoma::service
