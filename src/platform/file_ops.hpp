#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quoma::platform {

// Thin POSIX calls for copying a folder tree once, as the data folder's migration does. Each
// returns 0 on success or the errno value of the failure.

// Reads an entry's metadata without following a link at its last component.
int stat_no_follow(const std::string& path, struct stat& out);

// Reads an entry's metadata, following links.
int stat_follow(const std::string& path, struct stat& out);

// Whether an errno value from reading metadata means "there is nothing at that path".
bool is_not_found(int error);

// Creates one folder, owner-only (0700).
int make_private_dir(const std::string& path);

// Creates a folder and any missing ancestors, each new one owner-only (0700). Existing folders
// are left as they are.
int make_private_dirs(const std::string& path);

// Calls `visit` with the name of every entry of a folder, in the order the system lists them
// ("." and ".." left out). Stops at the first non-zero result of `visit` and returns it; a
// failure to open or read the folder returns its errno.
int list_dir(const std::string& path, const std::function<int(const std::string&)>& visit);

// Copies a regular file's contents and permission bits into a new file; an existing entry at
// `to` makes it fail with EEXIST. A source that is not a regular file fails with EINVAL and is
// never read, so a FIFO cannot block.
int copy_new_file(const std::string& from, const std::string& to);

// Writes `content` into `path`, creating it (0600) or replacing its content.
int write_whole_file(const std::string& path, const std::string& content);

// Renames `from` to `to` only when nothing exists at `to` (EEXIST otherwise), even an empty folder.
int rename_no_replace(const std::string& from, const std::string& to);

// Replaces `path` with `content` in one step (a temporary file in the same folder, flushed, then
// renamed over it); the folder is created owner-only when missing. Answers the failure's text.
std::optional<std::string> write_file_atomically(const std::filesystem::path& path,
                                                 const std::string& content);

}  // namespace quoma::platform
