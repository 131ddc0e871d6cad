/*
 * Checks the setting for reminders while the app is closed. Turning it on writes an autostart
 * entry and starts the agent through a callback, which the fixture replaces with a list of started
 * paths. Turning it off removes the entry, and a later object built from the same places still
 * knows the choice. The last two tests cover the escaping inside the entry's text.
 */
#include "src/reminders/closed_reminders.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "src/platform/autostart.hpp"
#include "tests/support/temporary_folder.hpp"

namespace quoma::reminders {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class ClosedRemindersTest : public ::testing::Test {
 protected:
  ClosedReminders::Places places() const {
    // The space in the program path makes the quoting of the Exec line visible.
    return {folder_.path() / "config" / "autostart", folder_.path() / "config" / "com.corvane.app",
            "com.corvane.app.reminder-agent.desktop", std::string("/opt/corvane quoma/bin/app")};
  }
  fs::path entry() const { return *places().autostart_folder / places().entry_file; }

  // Must stay above setting, whose initializer calls places() and so needs the folder to exist
  // already.
  quoma::testing::TemporaryFolder folder_{"quoma-closed"};
  std::vector<std::string> started;
  ClosedReminders setting{places(), [this](const std::string& p) { started.push_back(p); }};
};

TEST_F(ClosedRemindersTest, IsOnByDefaultAndTheStartWritesTheEntryAndStartsTheAgent) {
  EXPECT_TRUE(setting.enabled());
  EXPECT_FALSE(setting.entry_present());
  setting.apply();
  EXPECT_TRUE(setting.entry_present());
  EXPECT_NE(read_text(entry()).find("Exec=\"/opt/corvane quoma/bin/app\" --reminder-agent\n"),
            std::string::npos);
  EXPECT_EQ(started, std::vector<std::string>{"/opt/corvane quoma/bin/app"});
}

TEST_F(ClosedRemindersTest, TurnedOffRemovesTheEntryAndIsRememberedAcrossStarts) {
  setting.apply();
  ASSERT_TRUE(setting.set_enabled(false));
  EXPECT_FALSE(setting.entry_present());
  ClosedReminders next_start(places(), [this](const std::string& p) { started.push_back(p); });
  EXPECT_FALSE(next_start.enabled());
  next_start.apply();
  EXPECT_FALSE(next_start.entry_present());
  // Still the one start from the first apply(); while turned off, apply() starts nothing.
  EXPECT_EQ(started.size(), 1u);

  ASSERT_TRUE(next_start.set_enabled(true));
  EXPECT_TRUE(next_start.enabled());
  EXPECT_TRUE(next_start.entry_present());
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(ClosedRemindersTest, AnEntryThatCannotBeWrittenIsAFailureAndStartsNothing) {
  fs::create_directories(places().autostart_folder->parent_path());
  // Occupies the folder's path with a regular file, so the entry cannot be created below it.
  std::ofstream(*places().autostart_folder) << "a file where the folder belongs";
  const auto result = setting.set_enabled(true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ErrorCode::autostart_write_failed);
  EXPECT_TRUE(started.empty());
}

TEST_F(ClosedRemindersTest, WithoutTheProgramsPathNoEntryIsWritten) {
  auto without = places();
  without.program.reset();
  ClosedReminders setting_without(without, [this](const std::string& p) { started.push_back(p); });
  setting_without.apply();
  EXPECT_FALSE(setting_without.entry_present());
  // apply() passes over the missing path quietly, but an explicit request to turn the setting on
  // reports failure.
  EXPECT_FALSE(setting_without.set_enabled(true));
  EXPECT_TRUE(started.empty());
}

TEST(ExecArgument, QuotesAndEscapesWhatTheExecLineReserves) {
  EXPECT_EQ(platform::exec_argument("/usr/bin/corvane-quoma"), "/usr/bin/corvane-quoma");
  EXPECT_EQ(platform::exec_argument("/a b/c"), "\"/a b/c\"");
  // Inside the double quotes $, backtick, double quote and backslash each get a backslash. A
  // percent sign is doubled instead and needs no quotes, since a single one starts a field code.
  EXPECT_EQ(platform::exec_argument("/x/$HOME`id`\"q\\"), "\"/x/\\$HOME\\`id\\`\\\"q\\\\\"");
  EXPECT_EQ(platform::exec_argument("/x/100%"), "/x/100%%");
  EXPECT_EQ(platform::exec_argument(""), "\"\"");
}

TEST(AutostartEntryText, WritesTheExecLineWithTheValueEscapes) {
  const std::string text = platform::autostart_entry_text(
      {"Reminders", std::string("Напоминания"), {"/a\\b", "--reminder-agent"}});
  // Two escapes stack up: quoting turns the single backslash in /a\b into two, and the escape for
  // entry values doubles them to four.
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nName=Reminders\nName[ru]=Напоминания\n"
            "Exec=\"/a\\\\\\\\b\" --reminder-agent\nTerminal=false\nNoDisplay=true\n"
            "X-GNOME-Autostart-enabled=true\n");
}

}  // namespace
}  // namespace quoma::reminders
