/*
 * Turns a web view request into a response from the embedded client files. The URL is reduced to a
 * request path, which is tried under several candidate keys until one can be read. HTML bodies are
 * repaired to valid UTF-8 and given a policy header, and the content type is then chosen from the
 * body and the request path. The lookup key and the request path stay separate throughout: the key
 * decides whether a file is HTML, the request path supplies the extension.
 */
#include "config/embedded/serve.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "src/util/percent.hpp"
#include "src/util/utf.hpp"

namespace quoma::config {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // toupper is undefined for negative values other than EOF, so bytes above 0x7F are made
    // unsigned first.
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

bool is_html_document(std::string_view body) {
  constexpr std::array<std::string_view, 17> kOpenings = {"<!DOCTYPE HTML",
                                                          "<HTML",
                                                          "<HEAD",
                                                          "<SCRIPT",
                                                          "<IFRAME",
                                                          "<H1",
                                                          "<DIV",
                                                          "<FONT",
                                                          "<TABLE",
                                                          "<A",
                                                          "<STYLE",
                                                          "<TITLE",
                                                          "<B",
                                                          "<BODY",
                                                          "<BR",
                                                          "<P",
                                                          "<!--"};
  // Leading whitespace is skipped before matching; a body of nothing else is not HTML.
  const std::size_t start = body.find_first_not_of("\t\n\f\r ");
  if (start == std::string_view::npos) return false;
  const std::string_view text = body.substr(start);
  return std::any_of(kOpenings.begin(), kOpenings.end(), [&](std::string_view opening) {
    // An opening counts only when a space or ">" follows it. "<BODY>" therefore does not match
    // through "<B", whose next character would be "O", and a body that ends right after the
    // opening does not match at all.
    if (!starts_with_ignoring_case(text, opening) || text.size() == opening.size()) return false;
    const char next = text[opening.size()];
    return next == ' ' || next == '>';
  });
}

std::optional<std::string_view> sniffed_type(std::string_view body) {
  if (is_html_document(body)) return "text/html";
  struct Signature {
    std::string_view bytes;
    std::string_view type;
  };
  static constexpr std::array<Signature, 8> kSignatures = {{
      {std::string_view("\x89PNG\r\n\x1a\n", 8), "image/png"},
      {"GIF87a", "image/gif"},
      {"GIF89a", "image/gif"},
      {"\xff\xd8\xff", "image/jpeg"},
      {"wOFF", "application/font-woff"},
      {"wOF2", "application/font-woff"},
      {"%PDF-", "application/pdf"},
      {std::string_view("\x1f\x8b\x08", 3), "application/x-gzip"},
  }};
  for (const Signature& signature : kSignatures) {
    // substr shortens at the end of the body, so a body shorter than a signature simply compares
    // unequal.
    if (body.substr(0, signature.bytes.size()) == signature.bytes) return signature.type;
  }
  // A WebP file has "RIFF" at offset 0, four size bytes that are skipped, then "WEBPVP" at offset
  // 8, 14 bytes in all. The size check comes first because substr(8, 6) throws on a body shorter
  // than 8 bytes.
  if (body.size() >= 14 && body.substr(0, 4) == "RIFF" && body.substr(8, 6) == "WEBPVP") {
    return "image/webp";
  }
  return std::nullopt;
}

std::string_view type_of_extension(std::string_view request_path) {
  const std::size_t dot = request_path.rfind('.');
  // Without a dot the whole path stands as the extension, so "about" finds no mapping and gets the
  // HTML default. The comparison is case-sensitive: "JS" is not "js".
  const std::string_view extension =
      dot == std::string_view::npos ? request_path : request_path.substr(dot + 1);
  struct Mapping {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Mapping, 16> kTypes = {{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const Mapping& mapping : kTypes) {
    if (mapping.extension == extension) return mapping.type;
  }
  return "text/html";
}

}  // namespace

std::string file_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // The bound is inclusive so that start may equal the size, as it does for an empty path or after
  // a final separator. That last pass sees an empty component, adds nothing and moves start past
  // the end. For example, "a//./b\c" gives "/a/b/c".
  while (start <= path.size()) {
    const std::size_t separator = path.find_first_of("/\\", start);
    const std::size_t end = separator == std::string_view::npos ? path.size() : separator;
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string request_path_of(std::string_view url, std::string_view origin) {
  std::string_view path;
  if (url.substr(0, origin.size()) == origin) {
    const std::string_view rest = url.substr(origin.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
      path = rest.substr(0, rest.find_first_of("?#"));
    }
  }
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Decoding comes after the query and the trailing slash are cut, so an encoded "%3F" or a final
  // "%2F" remains part of the path.
  std::string decoded = util::decode_utf8_lossy(util::percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string content_type_for(std::string_view body, std::string_view request_path) {
  // SVG is text that may open with a comment, and "<!-- " would be sniffed as HTML; its extension
  // decides instead.
  if (!request_path.ends_with(".svg")) {
    if (const auto sniffed = sniffed_type(body)) return std::string(*sniffed);
  }
  return std::string(type_of_extension(request_path));
}

std::variant<ClientFileResponse, ClientFileNotFound> resolve_client_file(
    const EmbeddedAssets& assets, std::string_view policy, std::string_view request_path) {
  const std::string path(request_path);
  // For "about" the keys are "/about", "/about.html", "/about/index.html" and "/index.html". The
  // last one makes an unknown path, such as a route handled by client code, receive the entry
  // document.
  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html",
                                                 "index.html"};
  for (const std::string& candidate : candidates) {
    const std::string key = file_key(candidate);
    std::optional<std::string> body = assets.lookup_embedded_file(key);
    // A damaged stream also yields nullopt, so the search moves on to the next candidate just as
    // for a missing file.
    if (!body) continue;
    ClientFileResponse response;
    if (key.ends_with(".html")) {
      response.body = util::decode_utf8_lossy(*body);
      if (!policy.empty()) {
        // The hashes are looked up under the key that was found, not the requested path, so
        // "about" served from "/about.html" carries that page's inline hashes.
        response.policy_header = compose_policy_header(policy, assets.csp_hashes_for(key));
      }
    } else {
      response.body = std::move(*body);
    }
    // Sniffing matters for the fallback: "/missing.js" answered with an entry document that opens
    // with "<!doctype html>" is typed text/html, not text/javascript.
    response.content_type = content_type_for(response.body, request_path);
    return response;
  }
  return ClientFileNotFound{path};
}

ServeResponse serve_app_request(const AppContext& context, const ServeRequest& request) {
  const std::string origin = local_origin();
  const std::string request_path = request_path_of(request.uri, origin);
  auto resolved = resolve_client_file(context.assets, context.config.security.csp, request_path);
  ServeResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", origin);
  // The pointer refers into `resolved`, which is left non-const so that the body and headers can
  // be moved out rather than copied.
  if (auto* file = std::get_if<ClientFileResponse>(&resolved)) {
    response.status = 200;
    response.content_type = std::move(file->content_type);
    if (file->policy_header) {
      response.headers.emplace_back("Content-Security-Policy", std::move(*file->policy_header));
    }
    response.body = std::move(file->body);
  } else {
    response.status = 500;
    response.content_type = "text/plain";
    response.body = std::get<ClientFileNotFound>(resolved).message();
  }
  return response;
}

}  // namespace quoma::config
