/*
 * Calls the opener, app and os commands as a page in window "main" would, and checks a few helpers
 * beside them. The fixture holds the program's own permission authority and an empty registry; a
 * test registers the facility it needs and then sends JSON arguments through call(). Grants found
 * by the authority travel with the call, so the opener can judge an address by them. A recording
 * launcher takes the place of the desktop and shows which addresses got through.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/permissions/acl.hpp"
#include "src/framework/plugins/core_app.hpp"
#include "src/framework/plugins/facilities.hpp"
#include "src/framework/plugins/opener.hpp"
#include "src/framework/plugins/os.hpp"
#include "src/lib/commands.hpp"
#include "support/test_main_queue.hpp"

namespace quoma::framework {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RecordingLauncher final : public platform::Launcher {
 public:
  // Records the address even when it is set to fail. No value means success; a text is the reason
  // for the failure.
  std::optional<std::string> open_uri(const std::string& uri) override {
    opened.push_back(uri);
    return failure;
  }
  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

// Calls one registered page operation the way the router does for window "main".
class PageCalls : public ::testing::Test {
 protected:
  // Expects the answer by the time the handler returns, since it is stored in a local and checked
  // straight away. A command without a grant still reaches its handler, with empty grants, so
  // refusals seen here come from the handler and not from the authority's check.
  Answer call(const std::string& facility, const std::string& command,
              const std::string& args_json) {
    PluginCall call;
    call.key = "plugin:" + facility + "|" + command;
    call.facility = facility;
    call.command = command;
    call.payload = JsonText{args_json};
    call.window = "main";
    call.webview = "main";
    call.origin = config::Origin::local();
    call.authority = authority_;
    if (auto grants = authority_->find_grants(call.key, "main", "main", call.origin))
      call.grants = *grants;
    const PluginHandler* handler = plugins_.find(facility, command);
    // Cannot be an ASSERT, which needs a function returning void; the pointer is therefore tested
    // again before the call.
    EXPECT_NE(handler, nullptr) << call.key;
    std::optional<Answer> answer;
    if (handler != nullptr)
      (*handler)(call, Reply([&](Answer a) { answer = std::move(a); }, queue_));
    EXPECT_TRUE(answer.has_value()) << call.key;
    return answer.value_or(Answer::failure("no answer"));
  }

  // Built from the real command names, so the opener's scope is the one the program runs with.
  std::shared_ptr<const config::PermissionAuthority> authority_ =
      config::make_app_permission_authority(quoma::native_command_names());
  std::shared_ptr<testing::TestMainQueue> queue_ = std::make_shared<testing::TestMainQueue>();
  PluginRegistry plugins_;
};

TEST_F(PageCalls, OpenerHandsAdmittedUrlsToTheLauncherAndRefusesTheRest) {
  auto launcher = std::make_shared<RecordingLauncher>();
  register_opener_commands(plugins_, launcher);
  struct Case {
    std::string args;
    bool admitted;
  };
  // A null "with" counts as absent, while naming a program is refused even for an admitted
  // address. The "\n" is a JSON escape inside a raw string, so the handler receives a real line
  // break. The last case needs its own raw-string delimiter, because its text contains the
  // sequence that would end a plain one.
  const std::vector<Case> cases = {
      {R"({"url":"https://example.com/a?b=c"})", true},
      {R"({"url":"http://example.com"})", true},
      {R"({"url":"mailto:someone@example.com"})", true},
      {R"({"url":"tel:+4912345"})", true},
      {R"({"url":"https://example.com","with":null})", true},
      {R"({"url":"file:///etc/passwd"})", false},
      {R"({"url":"https://example.com","with":"firefox"})", false},
      {R"({"url":"https://exa mple.com"})", false},
      {R"({"url":"https://example.com/\n--flag"})", false},
      {R"j({"url":"javascript:alert(1)"})j", false},
  };
  for (const auto& c : cases) {
    // One launcher serves the whole table, so earlier addresses must go before the next case is
    // judged.
    launcher->opened.clear();
    const Answer answer = call("opener", "open_url", c.args);
    const std::string url = nlohmann::json::parse(c.args)["url"];
    EXPECT_EQ(answer.ok, c.admitted) << c.args;
    if (c.admitted) {
      EXPECT_THAT(launcher->opened, ElementsAre(url));
    } else {
      EXPECT_THAT(launcher->opened, IsEmpty()) << c.args;
      EXPECT_EQ(answer.as_json(), "Not allowed to open url " + url);
    }
  }
}

TEST_F(PageCalls, OpenerReportsMissingArgumentsAndLauncherFailures) {
  auto launcher = std::make_shared<RecordingLauncher>();
  register_opener_commands(plugins_, launcher);
  EXPECT_EQ(call("opener", "open_url", "{}").as_json(),
            "invalid args `url` for command `open_url`: command open_url missing required key url");
  // The handler holds this same launcher, so the change takes effect without registering again.
  // Its reason ends up after the address in the error.
  launcher->failure = "no handler";
  const Answer failed = call("opener", "open_url", R"({"url":"https://example.com"})");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.as_json(), "Failed to open url https://example.com: no handler");
}

TEST_F(PageCalls, AppAndOsAnswerTheProgramsIdentity) {
  register_app_commands(plugins_, {"Corvane Quoma", "1.0.4", "com.corvane.app"});
  register_os_commands(plugins_);
  EXPECT_EQ(call("app", "version", "").as_json(), "1.0.4");
  EXPECT_EQ(call("app", "name", "").as_json(), "Corvane Quoma");
  EXPECT_EQ(call("app", "identifier", "").as_json(), "com.corvane.app");
  // Null is an answer of its own here, not a failure.
  EXPECT_EQ(call("app", "bundle_type", "").as_json(), nullptr);
  EXPECT_EQ(call("app", "supports_multiple_windows", "").as_json(), true);
  EXPECT_EQ(call("os", "os_type", "").as_json(), "linux");
  // The value depends on the machine running the test, so only its type and presence are checked.
  const Answer version = call("os", "version", "");
  ASSERT_TRUE(version.as_json().is_string());
  EXPECT_FALSE(version.as_json().get<std::string>().empty());
}

// VERSION_ID is read with or without quotes. Where the text has no such line, as in the "arch"
// case, the kernel release is returned whole, and BUILD_ID is not used in its place.
TEST(OsVersion, ReadsVersionIdElseTheKernelRelease) {
  EXPECT_EQ(os_version_from("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n", "6.1.0"),
            "12");
  EXPECT_EQ(os_version_from("VERSION_ID=24.04", "6.1.0"), "24.04");
  EXPECT_EQ(os_version_from("ID=arch\nBUILD_ID=rolling\n", "6.9.1-arch1"), "6.9.1-arch1");
  EXPECT_EQ(os_version_from("VERSION_ID=\"\"\n", "6.1.0"), "6.1.0");
  EXPECT_EQ(os_version_from("", "6.1.0"), "6.1.0");
}

// Settings of another shape, a bare list under "desktop" or no object at all, give an empty list
// instead of an error.
TEST(DeepLinkSettings, SchemesComeFromTheDesktopList) {
  EXPECT_THAT(
      deep_link_schemes(nlohmann::json::parse(R"({"desktop":{"schemes":["corvane-quoma"]}})")),
      ElementsAre("corvane-quoma"));
  EXPECT_THAT(deep_link_schemes(nlohmann::json::parse(R"({"desktop":["corvane-quoma"]})")),
              IsEmpty());
  EXPECT_THAT(deep_link_schemes(nullptr), IsEmpty());
}

TEST(ProcessCommandLine, StartsWithThisProgram) {
  const auto args = process_command_line();
  ASSERT_FALSE(args.empty());
  // Depends on the name of the test executable; renaming that build target means changing this
  // text.
  EXPECT_NE(args[0].find("test_unit_page_facilities"), std::string::npos);
}

}  // namespace
}  // namespace quoma::framework
