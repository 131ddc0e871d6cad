/*
 * Checks how the reminder state is kept on disk as toasts.json, using a real temporary folder.
 * FileToastStore asks one callback for its folder and another for the time; load() gives either a
 * state or a fault, and save() gives a fault or nothing. The tests cover a round trip, the ways
 * the folder or file can be unusable, and what is left on disk after each failure. The last test
 * feeds texts straight to the parser, without a file.
 */
#include "src/reminders/toast_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/temporary_folder.hpp"

namespace quoma::reminders {
namespace {

namespace fs = std::filesystem;

class FileToastStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path means the temporary folder could not be made. The assertion ends the test
    // before paths are built on it.
    ASSERT_FALSE(temporary_.path().empty());
    root = temporary_.path();
    // Neither level below root is created here, so a first save has to make both folders.
    folder = root / "state" / "com.corvane.app";
  }

  FileToastStore store_at(fs::path where) {
    // The path is copied into the callback, so the store can outlive the argument. The fixed time
    // 1234 becomes the suffix of a file that is moved aside.
    return FileToastStore([where] { return std::optional<fs::path>(where); }, [] { return 1234; });
  }
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  static mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type bits that st_mode also holds, so
    // the result can be compared with 0700 or 0600.
    return st.st_mode & 07777;
  }

  quoma::testing::TemporaryFolder temporary_{"quoma-toasts"};
  fs::path root;
  fs::path folder;
};

// Gathers values that are easy to lose in a round trip: a title with non-ASCII text and quotes, a
// negative time, empty strings, absent links, the greatest 32-bit number 4294967295 and an agent
// mark on just one of the two delivered records.
ToastState sample_state() {
  ToastState state;
  state.scheduled.push_back({"ba7816bf8f01cfea", "quoma-reminders", "abc", 1700000000000,
                             "<toast/>", "Ж \"q\"", std::string("corvane-quoma://item/a1")});
  state.scheduled.push_back({"0123456789abcdef", "other", "x", -5, "", "", std::nullopt});
  state.delivered.push_back({{":1.42", 4294967295u}, std::string("corvane-quoma://item/b")});
  state.delivered.push_back({{":1.43", 1}, std::nullopt, true});
  state.completions.push_back({":1.42/7", "shared/w:1/item/a1"});
  return state;
}

// A missing file is a normal first start, so load() must answer with an empty state and not with a
// fault.
TEST_F(FileToastStoreTest, AbsentFileIsAnEmptyStateAndSavesRoundTrip) {
  auto store = store_at(folder);
  auto loaded = store.load();
  ASSERT_TRUE(std::holds_alternative<ToastState>(loaded));
  EXPECT_TRUE(std::get<ToastState>(loaded).scheduled.empty());

  const ToastState state = sample_state();
  // save() returns a fault when it fails, so having no value means success.
  ASSERT_FALSE(store.save(state).has_value());
  loaded = store.load();
  ASSERT_TRUE(std::holds_alternative<ToastState>(loaded));
  const auto& back = std::get<ToastState>(loaded);
  EXPECT_EQ(back.scheduled, state.scheduled);
  ASSERT_EQ(back.delivered.size(), 2u);
  EXPECT_EQ(back.delivered[0].shown.server, ":1.42");
  EXPECT_EQ(back.delivered[0].shown.id, 4294967295u);
  EXPECT_EQ(back.delivered[0].launch, "corvane-quoma://item/b");
  EXPECT_FALSE(back.delivered[1].launch.has_value());
  EXPECT_FALSE(back.delivered[0].by_agent);
  EXPECT_TRUE(back.delivered[1].by_agent);
  EXPECT_EQ(back.completions, state.completions);

  // Only the owner may enter the folder and read or write the file.
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "toasts.json"), 0600u);
  // The saved file must be alone in the folder; a temporary file left behind by save() would fail
  // this.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename(), "toasts.json");
}

// A plain file stands where a parent folder is needed, so the folder can neither be opened nor
// made. Loading reports unavailable, and saving reports write_failed.
TEST_F(FileToastStoreTest, FolderBelowAFileIsUnavailable) {
  fs::create_directories(root);
  write(root / "plain", "x");
  auto store = store_at(root / "plain" / "com.corvane.app");
  EXPECT_FALSE(store.openable());
  auto loaded = store.load();
  ASSERT_TRUE(std::holds_alternative<StoreFault>(loaded));
  EXPECT_EQ(std::get<StoreFault>(loaded), StoreFault::unavailable);
  EXPECT_EQ(store.save(ToastState{}), StoreFault::write_failed);

  // This callback finds no folder at all, which must count as not openable too.
  FileToastStore unresolved([] { return std::optional<fs::path>(); }, [] { return 0; });
  EXPECT_FALSE(unresolved.openable());
}

TEST_F(FileToastStoreTest, AFolderInPlaceOfTheFileIsUnreadable) {
  fs::create_directories(folder / "toasts.json");
  auto store = store_at(folder);
  EXPECT_TRUE(store.openable());
  // The second attempt matters: had the first load moved the folder aside, as it does with a
  // corrupt file, the second would find nothing and return an empty state.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto loaded = store.load();
    ASSERT_TRUE(std::holds_alternative<StoreFault>(loaded));
    EXPECT_EQ(std::get<StoreFault>(loaded), StoreFault::unreadable);
  }
}

TEST_F(FileToastStoreTest, CorruptFileIsMovedAsideOnce) {
  fs::create_directories(folder);
  // This is valid JSON with the right version, but the entry's id is a number and its other
  // members are missing, so the shape check has to refuse it.
  write(folder / "toasts.json", "{\"version\":1,\"scheduled\":[{\"id\":3}],\"delivered\":[]}");
  auto store = store_at(folder);
  auto first = store.load();
  ASSERT_TRUE(std::holds_alternative<StoreFault>(first));
  EXPECT_EQ(std::get<StoreFault>(first), StoreFault::unreadable);
  EXPECT_TRUE(fs::exists(folder / "toasts.json.corrupt-1234"));
  EXPECT_FALSE(fs::exists(folder / "toasts.json"));
  // The first load reported the fault and renamed the file. This one finds no file and starts
  // empty, so the damage is reported once and the old content stays on disk.
  auto second = store.load();
  ASSERT_TRUE(std::holds_alternative<ToastState>(second));
  EXPECT_TRUE(std::get<ToastState>(second).scheduled.empty());
}

TEST_F(FileToastStoreTest, UnreplaceableFileIsAWriteFailure) {
  auto store = store_at(folder);
  ASSERT_FALSE(store.save(sample_state()).has_value());
  // The temporary file of this process cannot be made when a folder stands in its place.
  fs::create_directories(folder / ("toasts.json.tmp-" + std::to_string(getpid())));
  EXPECT_EQ(store.save(ToastState{}), StoreFault::write_failed);
  auto loaded = store.load();
  ASSERT_TRUE(std::holds_alternative<ToastState>(loaded));
  EXPECT_EQ(std::get<ToastState>(loaded).scheduled.size(), 2u);
}

// Each text breaks the shape in its own way. The numbers -1 and 4294967296 lie just outside the
// unsigned 32-bit range, and the time 1.5 is not a whole number.
TEST(ToastStateText, RefusesOtherShapes) {
  for (const char* text : {"", "[]", "{}", "{\"version\":2,\"scheduled\":[],\"delivered\":[]}",
                           "{\"version\":1,\"scheduled\":{},\"delivered\":[]}",
                           "{\"version\":1,\"scheduled\":[],\"delivered\":[{\"server\":\":1.1\","
                           "\"notification\":-1}]}",
                           "{\"version\":1,\"scheduled\":[],\"delivered\":[{\"server\":\":1.1\","
                           "\"notification\":4294967296}]}",
                           "{\"version\":1,\"scheduled\":[],\"delivered\":[{\"server\":\":1.1\","
                           "\"notification\":1,\"agent\":\"yes\"}]}",
                           "{\"version\":1,\"scheduled\":[{\"id\":\"a\",\"group\":\"g\","
                           "\"remoteId\":\"r\",\"atMs\":1.5,"
                           "\"xml\":\"\",\"title\":\"\"}],\"delivered\":[]}",
                           "{\"version\":1,\"scheduled\":[],\"delivered\":[],\"completions\":{}}",
                           "{\"version\":1,\"scheduled\":[],\"delivered\":[],"
                           "\"completions\":[{\"id\":\"a\"}]}"}) {
    EXPECT_FALSE(parse_toast_state(text).has_value()) << text;
  }
  // Completions may be missing altogether, although a wrong shape is refused when they are
  // present.
  EXPECT_TRUE(parse_toast_state("{\"version\":1,\"scheduled\":[],\"delivered\":[]}").has_value());
  // A state without completions is written as before, so an older program still reads it.
  EXPECT_EQ(serialize_toast_state(ToastState{}).find("completions"), std::string::npos);
}

}  // namespace
}  // namespace quoma::reminders
