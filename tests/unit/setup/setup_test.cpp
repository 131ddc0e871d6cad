/*
 * Runs setup_app against a fake host that records each step and returns results chosen by the
 * test. A test sets the wanted failures or surroundings first, calls setup_app once, then reads
 * the recorded steps, dialog, window and error text. The background tests also use a real
 * temporary folder, because the kept colour is read from a file.
 */
#include "src/lib/setup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "src/framework/window.hpp"
#include "tests/support/temporary_folder.hpp"

namespace quoma {
namespace {

// Records every step the setup takes, in order.
class FakeSetupHost final : public SetupHost {
 public:
  // Holds the profile, dialog, window and shortcut steps only; the plain queries for the window,
  // base folder, theme and handler leave no entry.
  std::vector<std::string> steps;
  // The three results default to success, so a test sets only the one that is to fail.
  IoStatus profile_result;
  std::optional<std::string> shortcut_result;
  std::optional<std::string> window_result;
  std::filesystem::path window_data_dir;
  // Starts as info so that the error kind seen in a test must have come from show_message.
  platform::MessageKind dialog_kind = platform::MessageKind::info;
  std::string dialog_title, dialog_text;
  std::ostringstream errors;
  bool handler_given = false;
  std::filesystem::path base = "/base";
  bool dark = false;
  std::string window_background;

  std::optional<framework::WindowSpec> main_window() override {
    framework::WindowSpec spec;
    spec.label = "main";
    return spec;
  }
  std::optional<std::filesystem::path> data_base() override { return base; }
  IoStatus prepare_profile(const std::filesystem::path& legacy,
                           const std::filesystem::path& target) override {
    // Only records the two paths; no folder is created or moved, so a test that needs files must
    // make them itself.
    steps.push_back("profile " + legacy.string() + " -> " + target.string());
    return profile_result;
  }
  void show_message(platform::MessageKind kind, std::string_view title,
                    std::string_view text) override {
    steps.push_back("dialog");
    dialog_kind = kind;
    dialog_title = title;
    dialog_text = text;
  }
  std::optional<std::string> build_window(const framework::WindowSpec& spec,
                                          const std::filesystem::path& data_dir) override {
    steps.push_back("window " + spec.label);
    window_data_dir = data_dir;
    // The spec from main_window() sets only a label, so the background seen here was filled in by
    // the setup.
    window_background = spec.background;
    return window_result;
  }
  std::optional<std::string> register_shortcut(std::string_view accelerator,
                                               framework::ShortcutHandler handler) override {
    steps.push_back("shortcut " + std::string(accelerator));
    // A handler converts to false when empty, which tells whether the setup passed on a callable
    // one.
    handler_given = static_cast<bool>(handler);
    return shortcut_result;
  }
  std::ostream& error_stream() override { return errors; }
  framework::ShortcutHandler capture_handler() override {
    // Does nothing when called, but is not empty, so handler_given becomes true.
    return [](framework::ShortcutState) {};
  }
  bool prefers_dark() override { return dark; }
};

TEST(SetupAppTest, PreparesTheDataFolderThenBuildsTheWindowOnItThenRegistersTheShortcut) {
  FakeSetupHost host;
  EXPECT_EQ(setup_app(host), std::nullopt);
  // Comparing the whole list fixes the order as well as the steps: the window uses the data
  // folder, so that has to be prepared first.
  EXPECT_EQ(host.steps, (std::vector<std::string>{
                            "profile /base/com.corvane.app -> /base/Corvane/Quoma",
                            "window main",
                            "shortcut CmdOrCtrl+Shift+Space",
                        }));
  EXPECT_EQ(host.window_data_dir, "/base/Corvane/Quoma");
  EXPECT_TRUE(host.handler_given);
  EXPECT_EQ(host.errors.str(), "");
}

TEST(SetupAppTest, DataFolderFailureShowsTheErrorDialogAndReturnsTheError) {
  FakeSetupHost host;
  host.profile_result = IoError::fixed(kProfileNotDirectory);
  EXPECT_EQ(setup_app(host), "profile path is not a directory");
  // The list ends with the dialog, so neither window nor shortcut was attempted after the failure.
  EXPECT_EQ(host.steps, (std::vector<std::string>{
                            "profile /base/com.corvane.app -> /base/Corvane/Quoma",
                            "dialog",
                        }));
  EXPECT_EQ(host.dialog_kind, platform::MessageKind::error);
  EXPECT_EQ(host.dialog_title, "Corvane Quoma");
  EXPECT_EQ(host.dialog_text,
            "Unable to prepare the Corvane Quoma data folder. The original profile has been "
            "preserved. Check free disk space and folder permissions, then try again.");
}

// A missing shortcut does not fail the setup: the result is still empty, and the reason goes to
// the error stream.
TEST(SetupAppTest, ShortcutFailureIsOnlyReportedAndTheWindowStays) {
  FakeSetupHost host;
  host.shortcut_result = "no global shortcut backend";
  EXPECT_EQ(setup_app(host), std::nullopt);
  EXPECT_EQ(host.errors.str(),
            "[shortcut] could not register CmdOrCtrl+Shift+Space: no global shortcut backend\n");
  EXPECT_EQ(host.steps.at(1), "window main");
}

TEST(SetupAppTest, WindowFailureIsReturnedWithoutDialogOrShortcut) {
  FakeSetupHost host;
  host.window_result = "cannot build the window";
  EXPECT_EQ(setup_app(host), "cannot build the window");
  // The two steps are the profile and the window; the shortcut would have been a third.
  EXPECT_EQ(host.steps.size(), 2u);
  EXPECT_EQ(host.dialog_text, "");
}

// The window opens in the colour its page last asked for, else in the desktop theme's page
// colour, so that no toolkit grey or white shows before the first paint.
struct BackgroundCase {
  const char* name;
  std::optional<std::string> kept;  // the file's content
  bool dark;
  const char* expected;
};

class SetupBackgroundTest : public ::testing::TestWithParam<BackgroundCase> {};

// A well-formed kept colour wins over the theme, even a dark one on a light desktop. Without a
// file, or with content that is no colour, the theme decides: the malformed text on a dark desktop
// gives #18181b.
TEST_P(SetupBackgroundTest, BuildsTheWindowInTheKeptOrTheDesktopColour) {
  const BackgroundCase c = GetParam();
  testing::TemporaryFolder folder("quoma-setup-background");
  FakeSetupHost host;
  host.base = folder.path();
  host.dark = c.dark;
  // The path is worked out from the same base the fake host reports, so the file written below
  // lies where the setup looks.
  const auto data_dir = profile_paths(host.base).data;
  if (c.kept) {
    // Opening an output file does not create its parent folders.
    std::filesystem::create_directories(data_dir);
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // setup_app reads it.
    std::ofstream(framework::background_file(data_dir)) << *c.kept;
  }
  ASSERT_FALSE(setup_app(host).has_value());
  EXPECT_EQ(host.window_background, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Backgrounds, SetupBackgroundTest,
    ::testing::Values(BackgroundCase{"LightDesktop", std::nullopt, false, "#ffffff"},
                      BackgroundCase{"DarkDesktop", std::nullopt, true, "#18181b"},
                      BackgroundCase{"KeptPaper", "#faf8f4", true, "#faf8f4"},
                      BackgroundCase{"KeptDarkOnALightDesktop", "#18181b", false, "#18181b"},
                      BackgroundCase{"MalformedKept", "red; }", true, "#18181b"}),
    [](const ::testing::TestParamInfo<BackgroundCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quoma
