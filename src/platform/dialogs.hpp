#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/platform/main_queue.hpp"

namespace quoma::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "quomabackup"
};

struct SaveDialogOptions {
  std::string default_name;
  std::optional<std::string> default_folder;
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
};

struct OpenDialogOptions {
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> default_folder;
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
};

// One place the user picked: its local path, or nothing when it is not a file of this machine
// (a remote location of the desktop's virtual file system), with its URI.
struct ChosenLocation {
  std::optional<std::string> path;
  std::string uri;
};

// File dialogs. Both calls block the calling thread until the user answers, so they are made from
// the blocking pool, never from the main thread; nothing (nullopt) means the user cancelled.
class DialogProvider {
 public:
  virtual ~DialogProvider() = default;
  virtual std::optional<ChosenLocation> save(const SaveDialogOptions& options) = 0;
  virtual std::optional<std::vector<ChosenLocation>> open(const OpenDialogOptions& options) = 0;
};

// The desktop's own file chooser (GtkFileChooserNative), shown on the main thread through `main`
// with no owner window; a save asks before it overwrites an existing file. Throws when the dialog
// cannot be shown, or when it is asked for on the main thread itself.
class GtkDialogProvider final : public DialogProvider {
 public:
  explicit GtkDialogProvider(platform::MainQueue& main);

  std::optional<ChosenLocation> save(const SaveDialogOptions& options) override;
  std::optional<std::vector<ChosenLocation>> open(const OpenDialogOptions& options) override;

 private:
  platform::MainQueue& main_;
};

}  // namespace quoma::platform
