#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace quoma::framework {

class App;

// The paths the page may read and write through the file-system facility during this run: none
// at start, then each file the user picks in an open or save dialog, and each picked folder
// (its direct entries, or everything below it when picked recursively). Safe from any thread.
class AdmittedPaths {
 public:
  void admit_file(const std::filesystem::path& path);
  void admit_folder(const std::filesystem::path& path, bool recursive);

  // The lexical form of an absolute path ("a/../b" is "b") when it is admitted, else nothing.
  // File operations use this form, so that the system resolves the same path that was checked.
  std::optional<std::filesystem::path> admitted_form(const std::filesystem::path& path) const;
  bool admits(const std::filesystem::path& path) const { return admitted_form(path).has_value(); }

 private:
  struct Entry {
    std::filesystem::path path;
    bool folder = false;
    bool recursive = false;
  };

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// The one set of admitted paths of the application, shared by the dialog and file-system
// facilities; made on first use.
AdmittedPaths& admitted_paths(App& app);

}  // namespace quoma::framework
