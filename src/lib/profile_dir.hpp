#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quoma/build_settings.hpp"

namespace quoma {

// The application identifier as the data-folder code holds it; it names the legacy profile folder
// and the migration marker's source.
inline constexpr std::string_view kProfileIdentifier = build::kIdentifier;

inline constexpr std::string_view kLinkedProfilePath = "linked profile path is not supported";
inline constexpr std::string_view kProfileNotDirectory = "profile path is not a directory";
inline constexpr std::string_view kInvalidProfilePath = "invalid profile path";
inline constexpr std::string_view kProfileContainsLink = "profile contains a link/reparse point";
inline constexpr std::string_view kMigrationMarkerName = "corvane-profile-migration.json";

// One input/output failure: the system's errno value, or one of the fixed messages above.
struct IoError {
  int os_error = 0;
  std::string message;

  static IoError os(int error) { return {error, {}}; }
  static IoError fixed(std::string_view text) { return {0, std::string(text)}; }
  std::string text() const;
};

// nullopt on success.
using IoStatus = std::optional<IoError>;

struct ProfilePaths {
  std::filesystem::path data;    // <base>/Corvane/Quoma
  std::filesystem::path legacy;  // <base>/<identifier>
};

ProfilePaths profile_paths(const std::filesystem::path& base);

// Makes sure `target` exists as a directory, copying `legacy` into it once when only the legacy
// profile folder exists.
IoStatus prepare_profile_dir(const std::filesystem::path& legacy,
                             const std::filesystem::path& target);

// Refuses a path that is a symbolic link; an absent path passes.
IoStatus reject_link(const std::filesystem::path& path);

// Copies the contents of `from` into the existing, empty folder `to`. Only folders and regular
// files are copied; a link or any special file (FIFO, socket, device) stops the copy.
IoStatus copy_profile_tree(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes the migration marker into `path`, creating the file or replacing its content.
IoStatus write_migration_marker(const std::filesystem::path& path);

// The marker's exact content: {"version":1,"source":"<identifier>"}.
std::string migration_marker_content();

// ".Quoma-migration-<pid>-<nanoseconds since the epoch>".
std::string migration_folder_name();

}  // namespace quoma
