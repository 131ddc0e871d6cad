// Automation mode starts only on the flag and only with folders a test gave the program.

#include "src/lib/automation.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quoma {
namespace {

// The first argument is taken as the program name and skipped, so a lone "--automation" does not
// count, nor does an empty list. After it the flag may stand at a later position, here behind a
// link, but must match whole and in the same case.
TEST(AutomationFlag, IsReadAfterTheProgramNameOnly) {
  EXPECT_TRUE(automation_requested({"corvane-quoma", "--automation"}));
  EXPECT_TRUE(automation_requested({"corvane-quoma", "quoma://x", "--automation"}));
  EXPECT_FALSE(automation_requested({"corvane-quoma"}));
  EXPECT_FALSE(automation_requested({}));
  EXPECT_FALSE(automation_requested({"--automation"}));
  EXPECT_FALSE(automation_requested({"corvane-quoma", "--automation=1"}));
  EXPECT_FALSE(automation_requested({"corvane-quoma", "--Automation"}));
}

// Marks a variable as unset for one case. Leaving XDG_RUNTIME_DIR out of the map gives the default
// folder instead, so its absence needs a value of its own.
constexpr std::string_view kUnset = "<unset>";

// One environment and the verdict expected for it. The name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct FoldersCase {
  const char* name;
  std::map<std::string, std::string> environment;
  bool admitted;
};

class AutomationFolders : public ::testing::TestWithParam<FoldersCase> {};

// Asks for a refusal through a lookup function built on the case's map, so the real environment of
// the test run plays no part. The last two arguments are the account's own home and runtime
// folder, which the cases then name, approach or avoid.
TEST_P(AutomationFolders, AdmitOnlyTheTestsOwn) {
  const FoldersCase& c = GetParam();
  const auto refusal = automation_folders_refusal(
      [&c](const char* name) -> std::optional<std::string> {
        auto found = c.environment.find(name);
        // Every case has a runtime folder of its own unless it names one or none.
        if (found == c.environment.end() && std::string_view(name) == "XDG_RUNTIME_DIR")
          return "/tmp/e2e-1/run";
        // A marked variable is found in the map, so it passes by the default above and ends here
        // as unset. NoRuntimeFolder takes this way, while TestHome names no runtime folder and
        // gets /tmp/e2e-1/run.
        if (found == c.environment.end() || found->second == kUnset) return std::nullopt;
        return found->second;
      },
      "/home/ann", "/run/user/1000");
  // No refusal means the folders were admitted. On a mismatch the refusal text shows which rule
  // spoke.
  EXPECT_EQ(!refusal.has_value(), c.admitted) << (refusal ? *refusal : "admitted");
}

// Paths count by the place they name and not by spelling: "/home/ann/" is refused like
// "/home/ann", and "/home/ann/./.local/state" like the plain state folder. A parent such as
// "/home" is refused too, yet "/home/ann/e2e/data" is admitted, because being below the account's
// home is not in itself a reason to refuse.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutomationFolders,
    ::testing::Values(
        FoldersCase{"TestHome", {{"HOME", "/tmp/e2e-1/home"}}, true},
        FoldersCase{"NoRuntimeFolder",
                    {{"HOME", "/tmp/e2e-1/home"}, {"XDG_RUNTIME_DIR", std::string(kUnset)}},
                    false},
        FoldersCase{"AccountsRuntimeFolder",
                    {{"HOME", "/tmp/e2e-1/home"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}},
                    false},
        FoldersCase{"BelowTheAccountsRuntimeFolder",
                    {{"HOME", "/tmp/e2e-1/home"}, {"XDG_RUNTIME_DIR", "/run/user/1000/e2e/"}},
                    false},
        FoldersCase{"RelativeRuntimeFolder",
                    {{"HOME", "/tmp/e2e-1/home"}, {"XDG_RUNTIME_DIR", "run"}},
                    false},
        FoldersCase{"TestHomeAndFolders",
                    {{"HOME", "/tmp/e2e-1/home"},
                     {"XDG_DATA_HOME", "/tmp/e2e-1/data"},
                     {"XDG_CONFIG_HOME", "/tmp/e2e-1/config"},
                     {"XDG_STATE_HOME", "/tmp/e2e-1/state"},
                     {"XDG_CACHE_HOME", "/tmp/e2e-1/cache"}},
                    true},
        FoldersCase{"FolderBesideTheAccountsData",
                    {{"HOME", "/tmp/h"}, {"XDG_DATA_HOME", "/home/ann/e2e/data"}},
                    true},
        FoldersCase{"NoHome", {}, false},
        FoldersCase{"RelativeHome", {{"HOME", "tmp/home"}}, false},
        FoldersCase{"EmptyHome", {{"HOME", ""}}, false},
        FoldersCase{"AccountsHome", {{"HOME", "/home/ann"}}, false},
        FoldersCase{"AccountsHomeWithSlash", {{"HOME", "/home/ann/"}}, false},
        FoldersCase{"AboveTheAccountsHome", {{"HOME", "/home"}}, false},
        FoldersCase{"AccountsDataFolder",
                    {{"HOME", "/tmp/h"}, {"XDG_DATA_HOME", "/home/ann/.local/share"}},
                    false},
        FoldersCase{"InsideTheAccountsConfig",
                    {{"HOME", "/tmp/h"}, {"XDG_CONFIG_HOME", "/home/ann/.config/quoma"}},
                    false},
        FoldersCase{"AccountsStateFolder",
                    {{"HOME", "/tmp/h"}, {"XDG_STATE_HOME", "/home/ann/./.local/state"}},
                    false},
        FoldersCase{
            "AccountsCache", {{"HOME", "/tmp/h"}, {"XDG_CACHE_HOME", "/home/ann/.cache"}}, false},
        FoldersCase{"RelativeDataFolder", {{"HOME", "/tmp/h"}, {"XDG_DATA_HOME", "data"}}, false},
        FoldersCase{"RootAsConfig", {{"HOME", "/tmp/h"}, {"XDG_CONFIG_HOME", "/"}}, false}),
    [](const ::testing::TestParamInfo<FoldersCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quoma
