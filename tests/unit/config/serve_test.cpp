/*
 * Checks the way from a request URI to a finished response. serve_app_request finds the file for
 * the URI or falls back to the entry document, then sets the content type, the origin header and,
 * for the document, a Content-Security-Policy. The smaller functions, file_key, request_path_of,
 * content_type_for and compose_policy_header, are also tested directly. Most cases share one
 * context built from the embedded tables, while those with damaged or special files build a client
 * set and a context of their own.
 */
#include "config/embedded/serve.hpp"

#include <gtest/gtest.h>

#include "config/csp.hpp"
#include "config/embed-tool/client_set.hpp"
#include "src/util/base64.hpp"
#include "src/util/sha256.hpp"
#include "tests/unit/config/client_set_tables.hpp"
#include "tests/unit/config/stub_client.hpp"

namespace quoma::config {
namespace {

// The host hands the configuration its own command names; any list serves here.
const std::vector<std::string> kOwnCommands = {"credential_get", "upload_bytes"};

// Built on the first call and then shared by the tests, which is possible because they get it as
// const.
const AppContext& stub_context() {
  static const AppContext context =
      build_app_context(EmbeddedAssets(embedded_client_tables()), kOwnCommands);
  return context;
}

using testing::stub_file;

// Compares names exactly, including case, and returns the first match. Tests that must rule out
// extra headers check the size of the list as well.
std::optional<std::string> header(const ServeResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

ServeResponse serve(const AppContext& context, std::string uri) {
  return serve_app_request(context, {std::move(uri), "GET"});
}

// Empty and "." segments vanish, and backslashes count as separators. A ".." stays as an ordinary
// segment: "a/../b" becomes "/a/../b", not "/b", so it cannot climb to another file's key.
TEST(FileKey, NormalisesSeparatorsAndKeepsDotDot) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "/"},
      {"/", "/"},
      {"a//b", "/a/b"},
      {"./a", "/a"},
      {"a\\b", "/a/b"},
      {"a/../b", "/a/../b"},
      {"index.html", "/index.html"},
      {"/assets/x.js/", "/assets/x.js"},
      {"a/./b/.", "/a/b"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(file_key(path), key) << path;
}

TEST(ServeAppRequest, ResolvesRequestsToFilesOrTheEntryDocument) {
  const std::string index = stub_file("index.html");
  const std::string script = stub_file("assets/index-stub.js");
  const std::string origin = local_origin();
  // The table below also holds URIs with the origin written out, which would test something else
  // if the origin changed.
  ASSERT_EQ(origin, "quoma-app://localhost");
  struct Case {
    std::string uri;
    // A reference, so that the address of the body tells later which file the case expects.
    const std::string& body;
    std::string_view type;
  };
  const Case cases[] = {
      {origin + "/", index, "text/html"},
      {origin, index, "text/html"},
      {origin + "/inbox", index, "text/html"},
      {origin + "/capture", index, "text/html"},
      {origin + "/assets/", index, "text/html"},
      {origin + "/sw.js", index, "text/html"},  // the worker lives under /assets/
      {origin + "/index.html?x#y", index, "text/html"},
      {origin + "/index%2Ehtml", index, "text/html"},
      {origin + "/%ZZ", index, "text/html"},
      {origin + "/\xff\xfe", index, "text/html"},  // read lossily, then no file: fallback
      {origin + "/assets/../index.html", index, "text/html"},
      {"https://example.com/assets/index-stub.js", index, "text/html"},
      {"quoma-app://localhost.evil/assets/index-stub.js", index, "text/html"},
      {origin + "/assets/index-stub.js", script, "text/javascript"},
      {origin + "/assets/index-stub.js?v=1", script, "text/javascript"},
  };
  // An unknown path, a foreign origin or a directory still answers 200 with the entry document,
  // which lets client routes such as /inbox load the application. The host "localhost.evil" shows
  // that the origin must match as a whole, not merely as a prefix.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const ServeResponse response = serve(stub_context(), c.uri);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, c.body);
    EXPECT_EQ(response.content_type, c.type);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), origin);
    // Comparing addresses asks whether the case expects the entry document. That response has two
    // headers, the origin and the policy; a script has the origin alone.
    EXPECT_EQ(header(response, "Content-Security-Policy").has_value(), &c.body == &index);
    EXPECT_EQ(response.headers.size(), &c.body == &index ? 2u : 1u);
  }
}

// The result has no slash at either end, and a URI with no path or a different origin gives
// index.html. An invalid escape such as %ZZ stays as written, while %C3 decodes to a lone UTF-8
// lead byte and becomes U+FFFD, the bytes ef bf bd.
TEST(ServeAppRequest, RequestPathOfStripsOriginQueryAndSlashes) {
  const std::string origin = local_origin();
  EXPECT_EQ(request_path_of(origin + "/assets/a.js", origin), "assets/a.js");
  EXPECT_EQ(request_path_of(origin + "/inbox/", origin), "inbox");
  EXPECT_EQ(request_path_of(origin + "/%ZZ", origin), "%ZZ");
  EXPECT_EQ(request_path_of(origin + "/a%C3", origin), "a\xef\xbf\xbd");
  EXPECT_EQ(request_path_of(origin + "#frag", origin), "index.html");
  EXPECT_EQ(request_path_of("http://localhost/a", origin), "index.html");
}

TEST(ContentType, EveryKindOfTheStandInClient) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/assets/index-stub.js", "text/javascript"},
      {"/assets/sw.js", "text/javascript"},
      {"/assets/index-stub.css", "text/css"},
      {"/build.json", "application/json"},
      {"/favicon.svg", "image/svg+xml"},  // begins with "<!--", never sniffed
      {"/icons.svg", "image/svg+xml"},
      {"/app-icon.png", "image/png"},
      {"/assets/stub.woff", "application/font-woff"},
      {"/assets/stub.woff2", "application/font-woff"},
      {"/manifest.webmanifest", "text/html"},
      {"/manifest-en.webmanifest", "text/html"},
      {"/.htaccess", "text/html"},
      {"/index.html", "text/html"},
  };
  // The table holds keys with a leading slash, whereas stub_file takes a relative path, hence
  // substr(1).
  for (const auto& [path, type] : cases) {
    const ServeResponse response = serve(stub_context(), local_origin() + std::string(path));
    EXPECT_EQ(response.content_type, type) << path;
    // The type alone would not show that the file was found, because the fallback document is
    // text/html too. The body tells them apart.
    EXPECT_EQ(response.body, stub_file(path.substr(1))) << path;
  }
}

// Leading white space is skipped and case is ignored, but a tag name must be followed by a
// character that ends it: "<HEAD >" counts, "<htmlx>" and a bare "<html" do not. Where nothing is
// recognised, the extension in the path decides.
TEST(ContentType, SniffsHtmlOpeningsOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  \n\t<!doctype html><p>", "text/html"},
      {"<!DOCTYPE HTML>", "text/html"},
      {"<!-- note -->", "text/html"},
      {"<html>", "text/html"},
      {"<HEAD >", "text/html"},
      {"<htmlx>", "text/javascript"},
      {"<html", "text/javascript"},  // nothing after the tag name
      {"x <html>", "text/javascript"},
  };
  for (const auto& [body, type] : cases) EXPECT_EQ(content_type_for(body, "a.js"), type) << body;
  // The svg extension wins over an opening comment that would otherwise read as HTML. In the next
  // line the PNG signature wins over an extension that says nothing.
  EXPECT_EQ(content_type_for("<!-- x -->", "a.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("\x89PNG\r\n\x1a\n....", "a.bin"), "image/png");
  // With an empty body the name alone decides, and a name without an extension gives text/html.
  EXPECT_EQ(content_type_for("", "/a.ico"), "image/vnd.microsoft.icon");
  EXPECT_EQ(content_type_for("", "/a.mjs"), "text/javascript");
  EXPECT_EQ(content_type_for("", "/noextension"), "text/html");
  EXPECT_EQ(content_type_for("plain", "/notes.txt"), "text/plain");
}

// Takes the served policy apart again and compares it with the configured one, so the test does
// not depend on the exact text of the configuration.
TEST(PolicyHeader, AddsScriptSourcesToTheConfiguredPolicy) {
  const ServeResponse response = serve(stub_context(), local_origin() + "/");
  const auto policy = header(response, "Content-Security-Policy");
  ASSERT_TRUE(policy.has_value());
  const CspDirectives configured = parse_policy(stub_context().config.security.csp);
  CspDirectives served = parse_policy(*policy);
  // The configured policy has no script-src, so one directive is added at the end and the others
  // keep their order and content.
  ASSERT_EQ(served.size(), configured.size() + 1);
  EXPECT_TRUE(std::equal(configured.begin(), configured.end(), served.begin()));
  const auto& [name, sources] = served.back();
  EXPECT_EQ(name, "script-src");
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0], "'self'");
  // One hash per script file, in path order, each reproduced from the served script.
  for (const auto& [index, path] : {std::pair{1, "assets/index-stub.js"}, {2, "assets/sw.js"}}) {
    // Index 0 holds 'self', so the hashes begin at 1. Hashing the body as served matters because a
    // browser hashes the bytes it receives; any change on the way out would block the script.
    const std::string body = serve(stub_context(), local_origin() + "/" + path).body;
    EXPECT_EQ(sources[index], "'sha256-" + util::base64_encode(util::sha256(body)) + "'") << path;
  }
}

// Hashes go to the end of the directive for their kind, and a missing directive is created. 'self'
// is put before the hashes if the directive lacks it, but a directive that gets no hash stays as
// it was. When a name appears twice the last one counts, and empty parts and extra spaces
// disappear.
TEST(PolicyHeader, ComposesDirectivesByTheirRules) {
  const CspHashEntry script_a{CspHashEntry::Kind::script, "'sha256-a'"};
  const CspHashEntry script_b{CspHashEntry::Kind::script, "'sha256-b'"};
  const CspHashEntry style{CspHashEntry::Kind::style, "'sha256-s'"};
  const std::vector<CspHashEntry> scripts{script_a, script_b};
  struct Case {
    std::string_view policy;
    std::vector<CspHashEntry> hashes;
    std::string_view header;
  };
  const Case cases[] = {
      {"default-src 'self'", scripts,
       "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'"},
      {"script-src 'self' https://x", scripts, "script-src 'self' https://x 'sha256-a' 'sha256-b'"},
      {"script-src https://x", {script_a}, "script-src https://x 'self' 'sha256-a'"},
      {"img-src a; img-src b", {}, "img-src b"},
      {"  default-src  'self' ;; font-src data: ; ", {}, "default-src 'self'; font-src data:"},
      {"style-src 'self' 'unsafe-inline'", {}, "style-src 'self' 'unsafe-inline'"},
      {"style-src 'unsafe-inline'", {style}, "style-src 'unsafe-inline' 'self' 'sha256-s'"},
      {"", {}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compose_policy_header(c.policy, c.hashes), c.header) << c.policy;
}

// Browsers ignore 'unsafe-inline' in a directive that also holds a hash, so a single style hash
// here would turn off the inline styles the policy allows.
TEST(PolicyHeader, StyleSourcesStayAsConfigured) {
  const ServeResponse response = serve(stub_context(), local_origin() + "/index.html");
  const CspDirectives served = parse_policy(*header(response, "Content-Security-Policy"));
  const auto style = std::find_if(served.begin(), served.end(),
                                  [](const auto& d) { return d.first == "style-src"; });
  // Has to stop the test, since the next line dereferences the iterator.
  ASSERT_NE(style, served.end());
  EXPECT_EQ(style->second, (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
}

// A copy of the stand-in client whose file `damaged` has a broken stream.
testing::ClientSetTables damaged_stub(std::string_view damaged, bool truncate) {
  std::vector<embed::SourceFile> files;
  // The paths are map keys and therefore const, so they are copied; the bytes can be moved.
  for (auto& [path, bytes] : testing::stub_files()) files.push_back({path, std::move(bytes)});
  embed::ClientSet set = embed::build_client_set(std::move(files));
  // The damage is done after the build, so the tables still list the file at its slot and the
  // failure shows up when its stream is read.
  for (embed::BuiltFile& file : set.files) {
    if (file.path != damaged) continue;
    if (truncate) {
      file.compressed.resize(file.compressed.size() / 2);
    } else {
      // Overwriting the start breaks the stream in another way than cutting it: the length stays
      // the same and the first bytes are wrong.
      file.compressed[0] = static_cast<char>(0xFF);
      file.compressed[1] = static_cast<char>(0xFF);
    }
  }
  return testing::ClientSetTables(std::move(set));
}

// The script is in the tables but cannot be unpacked, so the request ends like one for an unknown
// path: status 200 and the entry document as text/html.
TEST(ServeAppRequest, ADamagedFileCountsAsMissing) {
  for (const bool truncate : {true, false}) {
    const testing::ClientSetTables built = damaged_stub("/assets/index-stub.js", truncate);
    const AppContext context = build_app_context(built.assets(), kOwnCommands);
    const ServeResponse response = serve(context, local_origin() + "/assets/index-stub.js");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, stub_file("index.html")) << truncate;
    EXPECT_EQ(response.content_type, "text/html");
  }
}

// When the fallback itself cannot be read there is nothing left to serve. Both a direct request
// and a client route then give 500 with a plain text body and the origin header, without a policy.
TEST(ServeAppRequest, ADamagedEntryDocumentGives500NotFound) {
  for (const bool truncate : {true, false}) {
    const testing::ClientSetTables built = damaged_stub("/index.html", truncate);
    const AppContext context = build_app_context(built.assets(), kOwnCommands);
    for (const char* path : {"/", "/inbox"}) {
      const ServeResponse response = serve(context, local_origin() + path);
      EXPECT_EQ(response.status, 500);
      EXPECT_EQ(response.content_type, "text/plain");
      EXPECT_EQ(response.body, "not found");
      ASSERT_EQ(response.headers.size(), 1u);
      EXPECT_EQ(response.headers[0], (std::pair<std::string, std::string>{
                                         "Access-Control-Allow-Origin", local_origin()}));
    }
    // The damage stays with one file; the others are still served from the same context.
    EXPECT_EQ(serve(context, local_origin() + "/build.json").status, 200);
  }
}

// The byte ff can never occur in UTF-8 and is served as U+FFFD, so the body grows from one byte to
// three at that place.
TEST(ServeAppRequest, InvalidUtf8InAnHtmlBodyIsReplaced) {
  const testing::ClientSetTables built(
      embed::build_client_set({{"/index.html", "<!doctype html><p>\xff</p>"}}));
  const AppContext context = build_app_context(built.assets(), kOwnCommands);
  EXPECT_EQ(serve(context, local_origin() + "/").body, "<!doctype html><p>\xef\xbf\xbd</p>");
}

}  // namespace
}  // namespace quoma::config
