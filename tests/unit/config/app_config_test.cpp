/*
 * Builds the application context from the embedded client files and compares its parts with fixed
 * values: window, content security policy, facilities, updater key, identity and capabilities.
 * Further tests replace one built-in text at a time to show that a malformed one makes building
 * throw. The version and permission name parsers are also tested directly, with accepted and
 * refused spellings.
 */
#include "config/app_config.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "config/csp.hpp"
#include "quoma/build_settings.hpp"
#include "src/util/base64.hpp"

namespace quoma::config {
namespace {

// The host hands the configuration its own command names; any list serves here.
const std::vector<std::string> kOwnCommands = {"credential_get", "upload_bytes"};

AppContext built() {
  return build_app_context(EmbeddedAssets(embedded_client_tables()), kOwnCommands);
}

TEST(AppConfig, MainWindowDefinition) {
  const AppContext context = built();
  ASSERT_EQ(context.config.windows.size(), 1u);
  // Windows are looked up by label; an unknown label gives null, as the last check of this test
  // shows.
  const WindowConfig* window = context.config.window("main");
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->create);
  EXPECT_EQ(window->url, "index.html");
  EXPECT_TRUE(window->center);
  EXPECT_EQ(window->width, 1180);
  EXPECT_EQ(window->height, 800);
  EXPECT_EQ(window->min_width, 360);
  EXPECT_EQ(window->min_height, 480);
  // An empty optional means that the setting was left out, which differs from zero.
  EXPECT_FALSE(window->max_width.has_value());
  EXPECT_FALSE(window->x.has_value());
  EXPECT_EQ(window->title,
            "\xd0\x9a\xd0\xbe\xd1\x80\xd0\xb2\xd0\xb5\xd0\xb9\xd0\xbd \xd0\x9a\xd0\xb2"
            "\xd0\xbe\xd0\xbc\xd0\xb0");  // "Корвейн Квома"
  EXPECT_TRUE(window->resizable);
  EXPECT_TRUE(window->maximizable);
  EXPECT_TRUE(window->minimizable);
  EXPECT_TRUE(window->closable);
  EXPECT_FALSE(window->skip_taskbar);
  EXPECT_FALSE(window->drag_drop_enabled);
  EXPECT_FALSE(window->zoom_hotkeys_enabled);
  EXPECT_FALSE(window->incognito);
  EXPECT_FALSE(window->use_https_scheme);
  EXPECT_EQ(context.config.window("other"), nullptr);
}

TEST(AppConfig, PolicyHasTheFiveDirectivesInOrder) {
  // Binding a reference to a member of the returned temporary keeps the whole context alive until
  // the test ends, so no copy is needed.
  const std::string& csp = built().config.security.csp;
  const CspDirectives directives = parse_policy(csp);
  std::vector<std::string> names;
  for (const auto& [name, sources] : directives) names.push_back(name);
  // The order matters to the checks below, which pick img-src, style-src and connect-src by index
  // 1, 2 and 4.
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "img-src", "style-src", "font-src",
                                             "connect-src"}));
  EXPECT_EQ(write_policy(directives), csp);  // joined by "; ", sources by single spaces
  EXPECT_NE(csp.back(), ';');
  // Without script-src, a browser applies default-src to scripts.
  EXPECT_EQ(csp.find("script-src"), std::string::npos);
  EXPECT_EQ(directives[1].second, (std::vector<std::string>{"'self'", "asset:", "data:", "blob:"}));
  EXPECT_EQ(directives[2].second, (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
  // The service origins come from the build settings, so the test follows when a build uses other
  // addresses.
  EXPECT_EQ(directives[4].second,
            (std::vector<std::string>{
                "'self'", std::string(build::kApiOriginRu), std::string(build::kApiOriginEn),
                std::string(build::kAccountsOrigin), std::string(build::kObjectsOrigin),
                "https://api.todoist.com", "ipc:"}));
  // No loopback http origins stand in the policy.
  EXPECT_EQ(csp.find("http://"), std::string::npos);
}

TEST(AppConfig, FacilitySettings) {
  const AppContext context = built();
  const FacilitySettings& facilities = context.config.facilities;
  ASSERT_EQ(facilities.size(), 2u);
  // dump writes compact JSON with the keys sorted, which makes comparing the exact text reliable.
  EXPECT_EQ(facilities.at("deep-link").dump(), R"({"desktop":{"schemes":["corvane-quoma"]}})");

  const nlohmann::json& updater = facilities.at("updater");
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  const std::string endpoint = updater.at("endpoints")[0].get<std::string>();
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
  // The placeholders have to stand literally in the configured address; building the context must
  // not fill or drop them.
  for (const char* placeholder : {"{{target}}", "{{arch}}", "{{current_version}}"}) {
    EXPECT_NE(endpoint.find(placeholder), std::string::npos) << placeholder;
  }
  EXPECT_EQ(updater.at("windows").dump(), R"({"installMode":"passive"})");
  // The three entries are endpoints, windows and pubkey, so an added setting fails here until the
  // test knows it.
  EXPECT_EQ(updater.size(), 3u);
}

// The key is encoded twice. The setting is the base64 form of a two-line key file, and the second
// line of that file is base64 again, holding 2 + 8 + 32 = 42 bytes.
TEST(AppConfig, UpdaterKeyIsAMinisignPublicKeyFile) {
  const std::string pubkey = built().config.facilities.at("updater").at("pubkey");
  const auto file = util::base64_decode(pubkey);
  ASSERT_TRUE(file.has_value());
  const std::string text(reinterpret_cast<const char*>(file->data()), file->size());
  const std::regex shape("untrusted comment: [^\n]*\n([A-Za-z0-9+/=]+)\n");
  std::smatch match;
  // regex_match must cover the whole text, so an extra line after the key fails. The match refers
  // into text, which therefore has to be a named string that outlives it.
  ASSERT_TRUE(std::regex_match(text, match, shape)) << text;
  const auto key_line = util::base64_decode(match[1].str());
  ASSERT_TRUE(key_line.has_value());
  ASSERT_EQ(key_line->size(), 2u + 8u + 32u);  // algorithm, key id, Ed25519 key
  EXPECT_EQ(static_cast<char>((*key_line)[0]), 'E');
  EXPECT_EQ(static_cast<char>((*key_line)[1]), 'd');
}

TEST(AppConfig, PackageInfoAndIdentity) {
  const AppContext context = built();
  EXPECT_EQ(context.package_info.name, "Corvane Quoma");
  // The fields are major, minor, patch, pre-release and build; the last two are empty for a plain
  // release.
  EXPECT_EQ(context.package_info.version, (SemanticVersion{1, 0, 4, "", ""}));
  EXPECT_EQ(context.package_info.package_name, "corvane-quoma");
  EXPECT_EQ(context.package_info.authors, "Corvane");
  EXPECT_EQ(context.config.product_name, "Corvane Quoma");
  EXPECT_EQ(context.config.version, build::kVersion);
  EXPECT_EQ(context.config.identifier, build::kIdentifier);
  EXPECT_EQ(context.config.identifier.size(), 15u);
  // Requires at least three lowercase parts joined by dots, each starting with a letter: a.b.c
  // passes, a.b does not.
  EXPECT_TRUE(std::regex_match(context.config.identifier,
                               std::regex("[a-z][a-z0-9-]*(\\.[a-z][a-z0-9-]*){2,}")));
  // Four bytes for each of 16 by 16 pixels, 1024 in all.
  EXPECT_EQ(context.default_window_icon.rgba.size(), 16u * 16u * 4u);
  EXPECT_EQ(context.default_window_icon.width, 16u);
  EXPECT_FALSE(context.app_icon.has_value());
  EXPECT_FALSE(context.tray_icon.has_value());
  ASSERT_NE(context.permissions, nullptr);
}

// The version is written in two places, and this fails when only one of them was raised.
TEST(AppConfig, TheVersionIsTheClientPackagesVersion) {
  std::ifstream file(QUOMA_SOURCE_DIR "/client/package.json");
  ASSERT_TRUE(file) << "no client/package.json";
  const nlohmann::json package = nlohmann::json::parse(file);
  EXPECT_EQ(package.at("version").get<std::string>(), build::kVersion)
      << "the project version in CMakeLists.txt and client/package.json differ";
  EXPECT_TRUE(parse_semver(build::kVersion).has_value());
}

TEST(AppConfig, CapabilitiesAreDefaultThenUpdater) {
  const auto& capabilities = built().config.security.capabilities;
  ASSERT_EQ(capabilities.size(), 2u);
  // The first entry only refers to a capability by name, while the second defines one in place.
  // std::get throws if the two change places or kind.
  EXPECT_EQ(std::get<CapabilityReference>(capabilities[0]).identifier, "default");
  const auto& updater = std::get<CapabilityConfig>(capabilities[1]);
  EXPECT_EQ(updater.identifier, "updater");
  EXPECT_TRUE(updater.local);
  EXPECT_EQ(updater.windows, std::vector<std::string>{"main"});
  EXPECT_EQ(updater.permissions, (std::vector<PermissionName>{{"updater", "default"}}));
}

// Each row overrides a single field and leaves the others at their defaults, so the exception can
// only come from that field. For example, port 99999 exceeds the largest port, 65535.
TEST(AppConfig, MalformedBuiltInTextsMakeBuildingThrow) {
  struct Case {
    const char* what;
    BuiltInTexts texts;
  };
  const Case cases[] = {
      {"version with two numbers", {.version = "1.0"}},
      {"version with a leading zero", {.version = "1.04.0"}},
      {"version with an empty pre-release", {.version = "1.0.4-"}},
      {"development address without scheme", {.dev_url = "localhost:5173"}},
      {"development address with a space", {.dev_url = "http://local host:5173"}},
      {"development address with a bad port", {.dev_url = "http://localhost:99999"}},
      {"permission name in capitals", {.updater_permission = "Updater:default"}},
      {"permission name with an empty part", {.updater_permission = "updater::default"}},
      {"permission name ending in a hyphen", {.updater_permission = "updater:default-"}},
  };
  const EmbeddedAssets assets(embedded_client_tables());
  for (const Case& c : cases) {
    EXPECT_THROW(build_app_context(assets, kOwnCommands, c.texts), std::invalid_argument) << c.what;
  }
  // The counterpart to the rows above: an overridden text that is well formed, with pre-release
  // and build parts, still builds.
  EXPECT_NO_THROW(build_app_context(assets, kOwnCommands, {.version = "1.0.4-rc.1+build.5"}));
}

TEST(AppConfig, ConfigurationThreadEntryFillsTheDestination) {
  std::optional<AppContext> destination;
  std::optional<AppContext>& result =
      call_build_app_context(destination, EmbeddedAssets(embedded_client_tables()), kOwnCommands);
  // The function returns the very object it was given, not a copy.
  EXPECT_EQ(&result, &destination);
  ASSERT_TRUE(destination.has_value());
  // Comparing addresses shows that the assets refer to the generated tables instead of copying
  // them, so the tables must outlive the context.
  EXPECT_EQ(&destination->assets.tables(), &embedded_client_tables());
}

// Leading zeros are refused in the numbers and in a numeric pre-release part (1.0.0-01) but
// allowed in the build part (1.0.0+001). The last refused number, 18446744073709551616, is 2^64,
// one more than an unsigned 64-bit integer can hold.
TEST(Semver, ParsesStrictly) {
  EXPECT_EQ(parse_semver("0.0.0"), (SemanticVersion{0, 0, 0, "", ""}));
  EXPECT_EQ(parse_semver("10.20.30-alpha.1+exp.sha.5114f85"),
            (SemanticVersion{10, 20, 30, "alpha.1", "exp.sha.5114f85"}));
  EXPECT_EQ(parse_semver("1.0.0+001"), (SemanticVersion{1, 0, 0, "", "001"}));
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-01", "1.0.0-a..b", "1.0.0+",
                          "v1.0.0", " 1.0.0", "1.0.0-a_b", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(parse_semver(bad).has_value()) << bad;
  }
}

// The last colon separates the identifier, so core:path:default splits into "core:path" and
// "default". Without a colon the manifest part is empty. Three colons are refused, and so are
// empty parts.
TEST(PermissionName, SplitsManifestAndIdentifier) {
  EXPECT_EQ(parse_permission_name("updater:default"), (PermissionName{"updater", "default"}));
  EXPECT_EQ(parse_permission_name("core:path:default"), (PermissionName{"core:path", "default"}));
  EXPECT_EQ(parse_permission_name("allow-credential-get"),
            (PermissionName{"", "allow-credential-get"}));
  for (const char* bad : {"", ":default", "updater:", "-x", "a:b:c:d", "upd ater"}) {
    EXPECT_FALSE(parse_permission_name(bad).has_value()) << bad;
  }
  // All characters are valid here, so the length of 117 alone causes the refusal.
  EXPECT_FALSE(parse_permission_name(std::string(117, 'a')).has_value());
}

}  // namespace
}  // namespace quoma::config
