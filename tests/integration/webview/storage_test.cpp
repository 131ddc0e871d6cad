// IndexedDB and localStorage written by one process are read back by a second process on the
// same data folder, and live inside that folder. Each phase runs in a child process of this
// test program (the phase test skips itself unless the parent started it).

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "webview_harness.hpp"

// POSIX leaves this declaration to the program; run_phase copies the list for the child.
extern char** environ;

namespace quoma::testing {
namespace {

namespace fs = std::filesystem;

// run_phase sets these two variables and StoragePhase.Run reads them, which is how the parent
// tells the child what to do and where.
const char* kPhaseVariable = "QUOMA_STORAGE_PHASE";
const char* kDirVariable = "QUOMA_STORAGE_DIR";

std::map<std::string, ServedFile> blank_page() {
  return {{"/index.html", {"text/html", "<!doctype html><title>storage</title><p>storage</p>"}}};
}

TEST(StoragePhase, Run) {
  const char* phase = std::getenv(kPhaseVariable);
  const char* dir = std::getenv(kDirVariable);
  // A skipped test still exits with 0, so run_phase has to pass both variables for its exit code
  // to say anything about storage.
  if (phase == nullptr || dir == nullptr) GTEST_SKIP() << "runs only as a child of StorageTest";
  WebViewHarness harness(blank_page(), "default-src 'self'", dir);
  // onupgradeneeded fires only when version 1 does not exist yet. In the read phase a kept
  // database opens without it; a lost one would be created empty, the value would come back as
  // null and the comparison would fail.
  const std::string open_db = R"(
      const db = await new Promise((resolve, reject) => {
        const request = indexedDB.open('quoma-test', 1);
        request.onupgradeneeded = () => request.result.createObjectStore('items');
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });)";
  if (std::string(phase) == "write") {
    // Waits for the transaction's oncomplete and not just for the put, because only then has the
    // write been committed.
    EXPECT_EQ(harness.run(open_db + R"(
        await new Promise((resolve, reject) => {
          const tx = db.transaction('items', 'readwrite');
          tx.objectStore('items').put('kept in the database', 'k');
          tx.oncomplete = resolve;
          tx.onerror = () => reject(tx.error);
        });
        db.close();
        localStorage.setItem('quoma', 'kept in local storage');
        return 'written';)"),
              "written");
    WebViewHarness::spin(1500);  // let the storage process flush
  } else {
    EXPECT_EQ(harness.run(open_db + R"(
        const value = await new Promise((resolve, reject) => {
          const request = db.transaction('items').objectStore('items').get('k');
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
        return [value, localStorage.getItem('quoma')];)"),
              nlohmann::json({"kept in the database", "kept in local storage"}));
  }
}

// Runs StoragePhase.Run in a new process and returns its exit code, or -1 if it could not be
// started or was ended by a signal. A failed expectation in the child therefore shows up as a
// nonzero result here.
int run_phase(const std::string& phase, const fs::path& dir, const fs::path& home) {
  std::vector<std::string> env = {
      std::string(kPhaseVariable) + "=" + phase, std::string(kDirVariable) + "=" + dir.string(),
      "HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "share").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string()};
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Inherited values of the three folder variables are dropped, so the child sees only the ones
    // under `home`.
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0 ||
        entry.rfind("XDG_CACHE_HOME=", 0) == 0) {
      continue;
    }
    env.push_back(entry);
  }
  // The pointers lead into the strings of `env`, so they are taken only after the last push_back;
  // growing the vector later could move the strings.
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=StoragePhase.Run";
  // posix_spawn wants writable char pointers and a null at the end, hence data() of non-const
  // strings.
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StorageTest, PersistsInTheDataFolderAcrossProcesses) {
  TempDir root;
  fs::path data = root.path() / "Quoma";
  fs::create_directories(data);
  ASSERT_EQ(run_phase("write", data, root.path() / "home"), 0);
  ASSERT_EQ(run_phase("read", data, root.path() / "home"), 0);

  // The engine's folder layout is not fixed here: a matching name anywhere in a path below the
  // data folder is enough, in either spelling for local storage.
  bool indexed_db = false, local_storage = false;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    std::string path = entry.path().string();
    if (path.find("IndexedDB") != std::string::npos) indexed_db = true;
    if (path.find("LocalStorage") != std::string::npos ||
        path.find("localstorage") != std::string::npos) {
      local_storage = true;
    }
  }
  EXPECT_TRUE(indexed_db);
  EXPECT_TRUE(local_storage);
  // Nothing went to the browser engine's default folders.
  EXPECT_FALSE(fs::exists(root.path() / "home" / "share" / "webkitgtk"));
}

}  // namespace
}  // namespace quoma::testing
