/*
 * Checks how window placements are remembered between runs: their JSON form, their file path,
 * fitting a saved position onto the present screens, tracking changes while a window is open, and
 * the atomic file write. Damaged content yields fewer or no placements instead of an error. The
 * tracker depends on the order of its calls, because geometry reported while maximized or full
 * screen must not replace the normal one.
 */
#include "src/framework/plugins/window_state.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/platform/file_ops.hpp"
#include "tests/support/temporary_folder.hpp"

namespace quoma::framework {
namespace {

namespace fs = std::filesystem;

TEST(WindowPlacementFile, RoundTripsEveryRememberedField) {
  // The fields are width, height, x, y and the maximized flag; x and y are optional, and negative
  // positions must survive.
  const WindowPlacements placements = {{"main", {900, 640, 120, -40, true}},
                                       {"other", {300, 200, {}, {}, false}}};
  EXPECT_EQ(parse_window_placements(serialize_window_placements(placements)), placements);
  EXPECT_EQ(serialize_window_placements({{"main", {900, 640, 10, 20, false}}}),
            R"({"main":{"height":640,"maximized":false,"width":900,"x":10,"y":20}})");
}

TEST(WindowPlacementFile, BrokenContentIsIgnored) {
  for (const char* text : {"", "{", "not json", "[]", "null", R"({"main":5})"}) {
    EXPECT_TRUE(parse_window_placements(text).empty()) << text;
  }
  // Bad entries are dropped, good ones kept; a lone coordinate counts as no position.
  const auto placements = parse_window_placements(
      R"({"a":{"width":0,"height":5},"b":{"width":"9","height":5},"c":{"width":9,"height":5,"x":3},)"
      R"("d":{"width":9,"height":5,"x":1,"y":2,"maximized":"yes","fullscreen":true},"e":{"width":1e3,"height":5}})");
  // Entries a, b and e are dropped for a zero width, a width given as a string, and 1e3, which
  // JSON reads as a floating-point number. In d, the "yes" flag counts as false without costing
  // the entry.
  ASSERT_EQ(placements.size(), 2u);
  EXPECT_EQ(placements.at("c"), (WindowPlacement{9, 5, {}, {}, false}));
  EXPECT_EQ(placements.at("d"), (WindowPlacement{9, 5, 1, 2, false}));
}

TEST(WindowPlacementFile, LivesInTheIdentifierFolderOfTheConfigFolder) {
  EXPECT_EQ(window_state_file("/home/u/.config", "com.corvane.app"),
            "/home/u/.config/com.corvane.app/.window-state.json");
}

TEST(ClampOntoScreens, KeepsVisiblePositionsAndPullsLostOnesOntoTheNearestScreen) {
  const std::vector<ScreenArea> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    int x, y;
    std::pair<int, int> expected;
  };
  // The window is 800 by 800. For 5000,300 the second screen ends at x 3200 and y 1024, so the
  // position becomes 3200-800=2400 and 1024-800=224. For 1500,4000 the first screen is nearest,
  // giving 1920-800=1120 and 1080-800=280.
  const Case cases[] = {
      {100, 100, {100, 100}},     // on the first screen
      {1900, 500, {1900, 500}},   // across both
      {-700, 100, {-700, 100}},   // partly visible still counts
      {5000, 300, {2400, 224}},   // right of the second screen: onto its right edge, fitted
      {-3000, -3000, {0, 0}},     // far up-left: the first screen's corner
      {3000, 4000, {2400, 224}},  // below the second screen
      {1500, 4000, {1120, 280}},  // below the first screen
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clamp_onto_screens(c.x, c.y, 800, 800, two), c.expected) << c.x << "," << c.y;
  }
  // A window larger than the screen goes to its corner.
  EXPECT_EQ(clamp_onto_screens(9000, 9000, 4000, 4000, two), std::make_pair(1920, 0));
  // With no screens known there is nothing to fit to, so the position comes back unchanged.
  EXPECT_EQ(clamp_onto_screens(9000, 9000, 10, 10, {}), std::make_pair(9000, 9000));
}

TEST(PlacementTracker, RemembersTheNormalGeometryAndTheMaximizedFlagButNotFullScreen) {
  PlacementTracker tracker({1180, 800, {}, {}, false});
  tracker.moved_or_resized(10, 20, 1000, 700);
  // The first argument is the maximized flag, the second full screen.
  tracker.state_changed(true, false);
  tracker.moved_or_resized(0, 0, 1920, 1080);  // the maximized geometry is not the one to restore
  EXPECT_EQ(tracker.placement(), (WindowPlacement{1000, 700, 10, 20, true}));

  tracker.state_changed(true, true);  // full screen from maximized
  tracker.moved_or_resized(0, 0, 1920, 1080);
  // While full screen is on, losing the maximized flag is not recorded: the placement below still
  // says true.
  tracker.state_changed(false, true);
  EXPECT_EQ(tracker.placement(), (WindowPlacement{1000, 700, 10, 20, true}));

  // With both states off, geometry and flag are followed again.
  tracker.state_changed(false, false);
  tracker.moved_or_resized(30, 40, 800, 600);
  EXPECT_EQ(tracker.placement(), (WindowPlacement{800, 600, 30, 40, false}));
}

TEST(PlacementTracker, StartingMaximizedIgnoresGeometryUntilRestored) {
  PlacementTracker tracker({900, 600, 5, 6, true});
  tracker.moved_or_resized(0, 0, 1920, 1080);
  EXPECT_EQ(tracker.placement(), (WindowPlacement{900, 600, 5, 6, true}));
}

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = temporary_.path(); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  quoma::testing::TemporaryFolder temporary_{"quoma-ws"};
  fs::path dir_;
};

TEST_F(AtomicWrite, CreatesThePrivateFolderAndReplacesTheFileLeavingNoTemporary) {
  const fs::path file = dir_ / "com.corvane.app" / ".window-state.json";
  // The call returns an error text on failure and nothing on success. Only the outer folder exists
  // at this point, so the first write also has to create the parent.
  ASSERT_FALSE(platform::write_file_atomically(file, "first").has_value());
  ASSERT_FALSE(platform::write_file_atomically(file, "second").has_value());
  EXPECT_EQ(read(file), "second");
  // One entry means the state file is alone; a leftover temporary file would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  struct stat st {};
  ASSERT_EQ(stat(file.parent_path().c_str(), &st), 0);
  // The mask strips the file type bits, leaving the permissions: access for the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AtomicWrite, FailureKeepsTheOldFileAndSaysWhy) {
  // A regular file stands where a folder is needed, so the write cannot create anything beneath
  // it.
  std::ofstream(dir_ / "file") << "x";
  auto error = platform::write_file_atomically(dir_ / "file" / "state.json", "{}");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("Not a directory"), std::string::npos) << *error;

  // A folder where the file should be: the rename fails and the temporary file is removed.
  fs::create_directories(dir_ / "taken" / "state.json" / "inner");
  ASSERT_TRUE(platform::write_file_atomically(dir_ / "taken" / "state.json", "{}").has_value());
  // Only the state.json folder itself may remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "taken"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace quoma::framework
