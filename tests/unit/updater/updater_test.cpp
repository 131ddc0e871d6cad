/*
 * Follows an update from the configured endpoint to the answer a page receives. Endpoint templates
 * are expanded and checked for https, feed answers are read against the current version, and
 * minisign keys and signatures are verified with signers made in the test. Reading a feed has
 * three outcomes: a release, nothing newer, or a failure. The last tests put an update into a
 * resource table, call the registered commands by its id, and pin the JSON and script text sent to
 * the page.
 */
#include "src/framework/plugins/updater.hpp"

#include <gtest/gtest.h>

#include "quoma/build_settings.hpp"
#include "src/framework/plugins/minisign.hpp"
#include "src/framework/plugins/update_feed.hpp"
#include "support/minisign_signer.hpp"
#include "support/test_main_queue.hpp"

namespace quoma::framework {
namespace {

// A text that does not parse makes value() throw, so a mistyped version fails the test instead of
// being compared.
config::SemanticVersion version(std::string_view text) {
  return config::parse_semver(text).value();
}

TEST(FeedUrl, ConfiguredTemplateExpandsForThisSystem) {
  const auto settings = updater_settings_of(
      nlohmann::json{{"endpoints", {std::string(build::kUpdateEndpoint)}}, {"pubkey", "x"}},
      "1.0.4");
  ASSERT_EQ(settings.endpoints.size(), 1u);
  const std::string url = expand_feed_url(settings.endpoints[0], {"linux", "x86_64", "1.0.4", ""});
  EXPECT_NE(url.find("/linux/x86_64/1.0.4"), std::string::npos) << url;
  // find_first_of looks for either brace, so even half a placeholder left in the URL fails.
  EXPECT_EQ(url.find_first_of("{}"), std::string::npos) << url;
  // rfind with position 0 can match only at the very start, which makes it a prefix check.
  EXPECT_EQ(url.rfind("https://", 0), 0u);
}

// Braces may arrive percent-encoded with upper or lower case hex digits, and one template may mix
// them with plain ones: %7B%7Btarget%7D%7D becomes linux and %7b%7bcurrent_version%7d%7d becomes
// 1.0.4.
TEST(FeedUrl, PercentEncodedPlaceholdersAreReplacedToo) {
  EXPECT_EQ(
      expand_feed_url(
          "https://h/%7B%7Btarget%7D%7D/{{arch}}/%7b%7bcurrent_version%7d%7d?b={{bundle_type}}",
          {"linux", "x86_64", "1.0.4", "deb"}),
      "https://h/linux/x86_64/1.0.4?b=deb");
}

TEST(FeedUrl, NonHttpsEndpointIsRefusedWithTheFixedText) {
  // The last endpoint has no scheme at all and must get the same text as the http and ftp ones.
  for (const char* endpoint : {"http://127.0.0.1:1/{{target}}", "ftp://h/x", "127.0.0.1/feed"}) {
    UpdaterSettings settings;
    settings.endpoints = {endpoint};
    settings.current_version = "1.0.4";
    auto outcome = Updater(settings).check(std::nullopt);
    ASSERT_TRUE(std::holds_alternative<FeedFailure>(outcome)) << endpoint;
    EXPECT_EQ(std::get<FeedFailure>(outcome).text,
              "The configured updater endpoint must use a secure protocol like `https`.");
  }
}

TEST(Semver, Precedence) {
  const char* ascending[] = {"1.0.3",        "1.0.4-alpha",   "1.0.4-alpha.1", "1.0.4-alpha.beta",
                             "1.0.4-beta.2", "1.0.4-beta.11", "1.0.4-rc.1",    "1.0.4",
                             "1.0.10",       "1.1.0",         "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_EQ(compare_semver(version(ascending[i]), version(ascending[i + 1])), -1) << ascending[i];
    EXPECT_EQ(compare_semver(version(ascending[i + 1]), version(ascending[i])), 1) << ascending[i];
  }
  // Build metadata after the plus sign does not take part in the ordering.
  EXPECT_EQ(compare_semver(version("1.0.4+build.7"), version("1.0.4")), 0);
}

TEST(FeedAnswer, NewerReleaseSameOrOlderAndNoContent) {
  const auto current = version("1.0.4");
  const std::string newer =
      R"({"version":"1.0.5","notes":"Fixes","pub_date":"2026-12-01T10:00:00Z","url":"https://h/p","signature":"c2ln"})";
  auto answer = read_feed_answer(newer, current, "linux-x86_64");
  ASSERT_TRUE(std::holds_alternative<FeedRelease>(answer));
  const auto& release = std::get<FeedRelease>(answer);
  EXPECT_EQ(release.version, "1.0.5");
  EXPECT_EQ(release.notes, "Fixes");
  EXPECT_EQ(release.date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(release.url, "https://h/p");
  EXPECT_EQ(release.raw["signature"], "c2ln");

  // The two older versions carry neither url nor signature and still count as no update, so those
  // fields are not demanded unless the version is newer. An empty or blank body means the same.
  for (const char* body : {R"({"version":"1.0.4","url":"https://h/p","signature":"s"})",
                           R"({"version":"v1.0.3"})", R"({"version":"1.0.4-rc.1"})", "", " \n"}) {
    EXPECT_TRUE(
        std::holds_alternative<std::monostate>(read_feed_answer(body, current, "linux-x86_64")))
        << body;
  }
}

TEST(FeedAnswer, PlatformTableAndFailures) {
  const auto current = version("1.0.4");
  // The entry is picked by the platform key passed in, not by its position, and the leading v is
  // dropped from the version.
  auto answer = read_feed_answer(
      R"({"version":"v2.0.0","platforms":{"windows-x86_64":{"url":"https://w","signature":"w"},
          "linux-x86_64":{"url":"https://l","signature":"l"}}})",
      current, "linux-x86_64");
  ASSERT_TRUE(std::holds_alternative<FeedRelease>(answer));
  EXPECT_EQ(std::get<FeedRelease>(answer).url, "https://l");
  EXPECT_EQ(std::get<FeedRelease>(answer).version, "2.0.0");

  // Once the version is newer, a missing platform entry or a missing signature is a failure, not
  // "no update". "1.1" fails because a version needs three numbers.
  for (const char* body :
       {"not json", "[]", R"({"notes":"x"})", R"({"version":"1.1"})",
        R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"https://w","signature":"w"}}})",
        R"({"version":"2.0.0","url":"https://l"})"}) {
    EXPECT_TRUE(
        std::holds_alternative<FeedFailure>(read_feed_answer(body, current, "linux-x86_64")))
        << body;
  }
}

TEST(Minisign, ValidSignaturesPassAndAlteredOnesFail) {
  testing::MinisignSigner signer;
  const auto key = parse_minisign_public_key(signer.public_key_setting());
  ASSERT_TRUE(key.has_value());
  const std::string package = "package bytes \x01\x02";
  // For verify_minisign, nullopt means the signature was accepted; otherwise it holds the error
  // text. Both values of the signer's flag must give an accepted signature.
  EXPECT_EQ(verify_minisign(*key, signer.sign(package, true), package), std::nullopt);
  EXPECT_EQ(verify_minisign(*key, signer.sign(package, false), package), std::nullopt);

  const auto tampered = verify_minisign(*key, signer.sign(package), package + "!");
  ASSERT_TRUE(tampered.has_value());
  EXPECT_NE(tampered->find("signature"), std::string::npos);

  // The key text with these eight bytes put in still parses, so the refusal below comes from
  // verification and not from reading the key.
  const std::array<unsigned char, 8> other{1, 2, 3, 4, 5, 6, 7, 8};
  const auto foreign = parse_minisign_public_key(signer.public_key_setting(&other));
  ASSERT_TRUE(foreign.has_value());
  EXPECT_TRUE(verify_minisign(*foreign, signer.sign(package), package).has_value());

  testing::MinisignSigner stranger;
  const auto stranger_key = parse_minisign_public_key(stranger.public_key_setting());
  EXPECT_TRUE(verify_minisign(*stranger_key, signer.sign(package), package).has_value());
  EXPECT_TRUE(verify_minisign(*key, "not base64!", package).has_value());
}

TEST(Minisign, AlteredTrustedCommentFails) {
  testing::MinisignSigner signer;
  const auto key = parse_minisign_public_key(signer.public_key_setting()).value();
  // The signature travels as base64 of a whole minisign file, so it is decoded here to make its
  // comment line editable.
  const std::string file = *[&] {
    auto bytes = util::base64_decode(signer.sign("p"));
    return std::optional<std::string>(
        std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }();
  std::string altered = file;
  // Both texts are 11 characters long, so only one digit changes. If the signer stopped writing
  // "timestamp:1", find would return npos and replace would throw.
  altered.replace(altered.find("timestamp:1"), 11, "timestamp:2");
  EXPECT_TRUE(verify_minisign(key, util::base64_encode(altered), "p").has_value());
  // The untouched file goes through the same decode and encode and passes, which ties the failure
  // above to the changed digit.
  EXPECT_EQ(verify_minisign(key, util::base64_encode(file), "p"), std::nullopt);
}

TEST(Minisign, PublicKeyShape) {
  EXPECT_FALSE(parse_minisign_public_key("").has_value());
  // RWQ= is proper base64 but decodes to two bytes, far short of the 42 in a minisign public key.
  EXPECT_FALSE(
      parse_minisign_public_key(util::base64_encode("untrusted comment: x\nRWQ=\n")).has_value());
  EXPECT_FALSE(parse_minisign_public_key(util::base64_encode("no comment\n")).has_value());
}

TEST(UpdaterOperations, InstallAnswersTheLinuxTextAndUnknownIdsAreRefused) {
  auto queue = std::make_shared<testing::TestMainQueue>();
  // Declared before the plugin registry, and so destroyed after it, because the registered handler
  // keeps a pointer to this table.
  ResourceTable table;
  FeedRelease release{"1.0.5",       std::nullopt, std::nullopt,
                      "https://h/p", "s",          nlohmann::json::object()};
  const std::uint32_t rid = table.add(std::make_shared<AvailableUpdate>("1.0.4", release));
  PluginRegistry plugins;
  register_updater_commands(
      plugins, std::make_shared<const Updater>(UpdaterSettings{}),
      std::make_shared<TaskRuntime>(TaskRuntime::Options{1, 4}),
      [&table](const PluginCall&) { return &table; },
      [](const PluginCall&, std::uint32_t, const nlohmann::json&) {});
  // Sends one command the way a page would and returns the answer as "ok " or "err " plus its
  // JSON. The callback writes to a local by reference, so the answer has to arrive before the
  // handler returns; otherwise the result reads "unanswered".
  auto run = [&](const std::string& command, std::string args) {
    std::string outcome = "unanswered";
    Reply reply(
        [&outcome](Answer answer) {
          outcome = (answer.ok ? "ok " : "err ") + answer.as_json().dump();
        },
        queue);
    PluginCall call;
    call.key = "plugin:updater|" + command;
    call.payload = JsonText{std::move(args)};
    (*plugins.find("updater", command))(call, reply);
    return outcome;
  };
  EXPECT_EQ(run("install", "{\"rid\":" + std::to_string(rid) + "}"),
            "err \"Installing updates is not supported on Linux: install the new version with the "
            "system's package "
            "manager.\"");
  // An unknown id gets its own error instead of the Linux text, so the resource lookup comes
  // before the refusal to install.
  EXPECT_EQ(run("install", "{\"rid\":9999}"), "err \"resource not found\"");
  EXPECT_EQ(run("download_and_install", "{\"rid\":9999,\"onEvent\":{\"__channel__\":3}}"),
            "err \"resource not found\"");
}

TEST(UpdateRecord, HasTheShapeThePageReads) {
  FeedRelease release{"1.0.5", std::string("2026-12-01"),           std::nullopt, "https://h/p",
                      "s",     nlohmann::json{{"version", "1.0.5"}}};
  AvailableUpdate update("1.0.4", release);
  // The release has a date but no notes: the missing value must appear as an explicit null under
  // "body" rather than leave the key out.
  EXPECT_EQ(update_record(7, update), (nlohmann::json{{"rid", 7},
                                                      {"currentVersion", "1.0.4"},
                                                      {"version", "1.0.5"},
                                                      {"date", "2026-12-01"},
                                                      {"body", nullptr},
                                                      {"rawJson", {{"version", "1.0.5"}}}}));
  EXPECT_EQ(channel_message_script(4, {{"event", "Finished"}}),
            "window.__QUOMA_HOST__.__dispatch(4,{\"event\":\"Finished\"})");
}

}  // namespace
}  // namespace quoma::framework
