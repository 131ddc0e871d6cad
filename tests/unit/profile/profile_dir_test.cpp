/*
 * Checks how a profile folder is prepared at start, on real files below a temporary base folder.
 * prepare() either keeps an existing data folder, creates an empty one, or copies the legacy
 * folder into it and adds a marker file. The tests compare snapshots of the tree before and after,
 * together with permission bits and leftover temporary folders. An empty status means success, so
 * EXPECT_FALSE(prepare()) expects it to work. The last test checks the rename that must not
 * replace its target.
 */
#include "src/lib/profile_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "src/platform/file_ops.hpp"
#include "tests/support/temporary_folder.hpp"

namespace quoma {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Every entry below `root`, relative, with the content of files ("<dir>" for folders).
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // A sorted map makes two snapshots comparable whatever order the folder listing has. Permission
  // bits are not part of it; tests check those with mode_of().
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    auto rel = fs::relative(entry.path(), root).string();
    tree[rel] = entry.is_directory() ? "<dir>" : read_file(entry.path());
  }
  return tree;
}

std::vector<std::string> migration_folders(const fs::path& maker) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(maker)) {
    auto name = entry.path().filename().string();
    if (name.rfind(".Quoma-migration-", 0) == 0) names.push_back(name);
  }
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // Drops the file type bits but keeps set-id and sticky bits, so a result of 0700 also means that
  // none of those is set.
  return st.st_mode & 07777;
}

class ProfileDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temporary_.path().empty());
    base_ = temporary_.path();
    paths_ = profile_paths(base_);
  }

  IoStatus prepare() { return prepare_profile_dir(paths_.legacy, paths_.data); }
  void make_legacy() {
    write_file(paths_.legacy / "IndexedDB" / "db.sqlite3", "rows");
    write_file(paths_.legacy / "localstorage" / "quoma-app_localhost_0.localstorage", "kv");
    write_file(paths_.legacy / "cookies.sqlite", "cookies");
  }

  quoma::testing::TemporaryFolder temporary_{"quoma-profile"};
  fs::path base_;
  ProfilePaths paths_;
};

TEST_F(ProfileDirTest, PathsFollowTheMakerAndIdentifier) {
  EXPECT_EQ(paths_.data, base_ / "Corvane" / "Quoma");
  EXPECT_EQ(paths_.legacy, base_ / "com.corvane.app");
}

TEST_F(ProfileDirTest, ExistingDirectoryIsLeftUntouchedEvenWithLegacyPresent) {
  make_legacy();
  write_file(paths_.data / "kept", "x");
  // The snapshot covers the whole base, so a stray marker or migration folder would show up too.
  auto before = snapshot(base_);
  EXPECT_FALSE(prepare());
  EXPECT_EQ(snapshot(base_), before);
}

TEST_F(ProfileDirTest, ExistingFileIsNotADirectory) {
  write_file(paths_.data, "not a folder");
  auto err = prepare();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "profile path is not a directory");
}

TEST_F(ProfileDirTest, NeitherFolderGivesAnEmptyOwnerOnlyDataFolder) {
  EXPECT_FALSE(prepare());
  ASSERT_TRUE(fs::is_directory(paths_.data));
  EXPECT_TRUE(fs::is_empty(paths_.data));
  EXPECT_EQ(mode_of(paths_.data), 0700u);
  EXPECT_EQ(mode_of(paths_.data.parent_path()), 0700u);
  EXPECT_FALSE(fs::exists(paths_.legacy));
}

TEST_F(ProfileDirTest, LegacyIsCopiedOnceWithMarkerAndLeftUnchanged) {
  make_legacy();
  ::chmod((paths_.legacy / "cookies.sqlite").c_str(), 0640);
  auto legacy_before = snapshot(paths_.legacy);

  EXPECT_FALSE(prepare());
  auto copied = snapshot(paths_.data);
  auto expected = legacy_before;
  expected["corvane-profile-migration.json"] = R"({"version":1,"source":"com.corvane.app"})";
  EXPECT_EQ(copied, expected);
  EXPECT_EQ(snapshot(paths_.legacy), legacy_before);
  EXPECT_EQ(mode_of(paths_.data), 0700u);
  EXPECT_EQ(mode_of(paths_.data / "IndexedDB"), 0700u);
  // Folders end up owner-only, while a file keeps the mode it had in the legacy folder.
  EXPECT_EQ(mode_of(paths_.data / "cookies.sqlite"), 0640u);
  EXPECT_TRUE(migration_folders(paths_.data.parent_path()).empty());

  // A second start finds the data folder and copies nothing.
  write_file(paths_.legacy / "later", "new");
  EXPECT_FALSE(prepare());
  EXPECT_EQ(snapshot(paths_.data), expected);
}

TEST_F(ProfileDirTest, EmptyLegacyGivesOnlyTheMarker) {
  fs::create_directories(paths_.legacy);
  EXPECT_FALSE(prepare());
  EXPECT_EQ(snapshot(paths_.data),
            (std::map<std::string, std::string>{{"corvane-profile-migration.json",
                                                 R"({"version":1,"source":"com.corvane.app"})"}}));
}

TEST_F(ProfileDirTest, LegacyMarkerFileIsReplaced) {
  // Longer than the new marker, so writing over it without truncating would leave a tail behind.
  write_file(paths_.legacy / "corvane-profile-migration.json", "an older, much longer marker text");
  EXPECT_FALSE(prepare());
  EXPECT_EQ(read_file(paths_.data / "corvane-profile-migration.json"),
            R"({"version":1,"source":"com.corvane.app"})");
  EXPECT_EQ(read_file(paths_.legacy / "corvane-profile-migration.json"),
            "an older, much longer marker text");
}

TEST_F(ProfileDirTest, LinkedPathsAreRefusedEvenWhenTheDataFolderExists) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& base, const ProfilePaths&)> arrange;
  };
  const std::vector<Case> cases = {
      {"legacy is a link",
       [](const fs::path& base, const ProfilePaths& p) {
         fs::create_directories(base / "elsewhere");
         // The data folder exists here, so the link check has to come before the early return for
         // an existing folder.
         fs::create_directories(p.data);
         fs::create_directory_symlink(base / "elsewhere", p.legacy);
       }},
      {"target is a link",
       [](const fs::path& base, const ProfilePaths& p) {
         fs::create_directories(base / "elsewhere");
         fs::create_directories(p.data.parent_path());
         fs::create_directory_symlink(base / "elsewhere", p.data);
       }},
      {"parent is a link",
       [](const fs::path& base, const ProfilePaths& p) {
         // Through the link the data path resolves to a real folder; only looking at the parent
         // itself finds the link.
         fs::create_directories(base / "elsewhere" / "Quoma");
         fs::create_directory_symlink(base / "elsewhere", p.data.parent_path());
       }},
      {"dangling link as legacy",
       [](const fs::path& base, const ProfilePaths& p) {
         // An existence check that follows links reports this one as missing, which would look
         // like a start without a legacy folder.
         fs::create_directory_symlink(base / "missing", p.legacy);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases build conflicting trees at the same paths, so each one starts from an empty base.
    fs::remove_all(base_);
    fs::create_directories(base_);
    c.arrange(base_, paths_);
    auto err = prepare();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->text(), "linked profile path is not supported");
  }
}

TEST_F(ProfileDirTest, DeepLinkStopsTheCopyAndEachStartLeavesItsOwnTemporaryFolder) {
  write_file(paths_.legacy / "a" / "first", "1");
  fs::create_directories(paths_.legacy / "a" / "b");
  fs::create_symlink("/etc/hostname", paths_.legacy / "a" / "b" / "link");

  auto err = prepare();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "profile contains a link/reparse point");
  // The copy goes into a sibling folder first, so a failed one leaves no half-filled data folder
  // that a later start would accept as complete.
  EXPECT_FALSE(fs::exists(paths_.data));
  auto first = migration_folders(paths_.data.parent_path());
  ASSERT_EQ(first.size(), 1u);
  const std::regex name_pattern(R"(^\.Quoma-migration-\d+-\d+$)");
  EXPECT_TRUE(std::regex_match(first[0], name_pattern)) << first[0];
  auto temporary = paths_.data.parent_path() / first[0];
  // The walk got as far as the folder holding the link, and that partial copy stays.
  EXPECT_TRUE(fs::is_directory(temporary / "a" / "b"));
  EXPECT_EQ(mode_of(temporary), 0700u);

  // True means an error again, because the link is still there. The second run must choose a new
  // folder name instead of reusing the first.
  ASSERT_TRUE(prepare());
  auto second = migration_folders(paths_.data.parent_path());
  ASSERT_EQ(second.size(), 2u);
  for (const auto& name : second) EXPECT_TRUE(std::regex_match(name, name_pattern)) << name;
  EXPECT_TRUE(fs::is_symlink(paths_.legacy / "a" / "b" / "link"));
}

TEST_F(ProfileDirTest, FifoInsideLegacyIsRefusedWithoutBlocking) {
  fs::create_directories(paths_.legacy / "sub");
  // Opening a FIFO for reading normally waits for a writer, and none comes here. A copy that
  // opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((paths_.legacy / "sub" / "pipe").c_str(), 0600), 0);
  auto err = prepare();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "profile contains a link/reparse point");
  EXPECT_FALSE(fs::exists(paths_.data));
}

TEST_F(ProfileDirTest, TargetWithoutParentIsInvalid) {
  // A bare relative name has an empty parent path, so there is no folder to create the target in.
  EXPECT_EQ(prepare_profile_dir(base_ / "legacy-absent", "relative-target")->text(),
            "invalid profile path");
}

TEST_F(ProfileDirTest, CreationFailureCarriesTheSystemError) {
  write_file(base_ / "Corvane", "a file where the maker folder belongs");
  auto err = prepare();
  ASSERT_TRUE(err);
  // The maker path is a regular file, so creating Quoma below it fails with ENOTDIR, and that code
  // must reach the caller.
  EXPECT_EQ(err->os_error, ENOTDIR);
  EXPECT_NE(err->text().find("os error"), std::string::npos);
}

}  // namespace
}  // namespace quoma

namespace quoma::platform {
namespace {

TEST(FileOpsTest, NoReplaceRenameKeepsAnEmptyFolderThatAppearedMeanwhile) {
  quoma::testing::TemporaryFolder temporary("quoma-rename");
  const std::filesystem::path& base = temporary.path();
  ASSERT_FALSE(base.empty());
  std::filesystem::create_directories(base / "from" / "inner");
  std::filesystem::create_directories(base / "to");
  // A plain POSIX rename replaces an empty folder without an error. Here the empty target has to
  // survive, and the error number comes back as the return value.
  EXPECT_EQ(rename_no_replace((base / "from").string(), (base / "to").string()), EEXIST);
  EXPECT_TRUE(std::filesystem::is_directory(base / "from" / "inner"));
  EXPECT_TRUE(std::filesystem::is_empty(base / "to"));
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace quoma::platform
