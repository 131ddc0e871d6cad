/*
 * Makes the profile folder ready and, when only the legacy folder exists, fills it with a copy.
 * The copy grows in a temporary folder beside the target, gets its marker after the last file, and
 * is renamed to the target at the end, so a half-copied profile does not appear under the target
 * name. The legacy folder is only read. The first failure ends the work and travels up as an
 * IoStatus.
 */
#include "src/lib/profile_dir.hpp"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "src/platform/file_ops.hpp"

namespace quoma {
namespace {

namespace fs = std::filesystem;

IoStatus from_errno(int error) {
  if (error == 0) return std::nullopt;
  return IoError::os(error);
}

}  // namespace

// A fixed message wins over the number; errno 2 reads "No such file or directory (os error 2)".
std::string IoError::text() const {
  if (!message.empty()) return message;
  return std::string(std::strerror(os_error)) + " (os error " + std::to_string(os_error) + ")";
}

ProfilePaths profile_paths(const fs::path& base) {
  return {base / "Corvane" / "Quoma", base / std::string(kProfileIdentifier)};
}

IoStatus reject_link(const fs::path& path) {
  struct stat st {};
  int err = platform::stat_no_follow(path.string(), st);
  if (err != 0) return platform::is_not_found(err) ? std::nullopt : from_errno(err);
  if (S_ISLNK(st.st_mode)) return IoError::fixed(kLinkedProfilePath);
  return std::nullopt;
}

std::string migration_marker_content() {
  nlohmann::ordered_json marker;
  marker["version"] = 1;
  marker["source"] = std::string(kProfileIdentifier);
  return marker.dump();
}

IoStatus write_migration_marker(const fs::path& path) {
  return from_errno(platform::write_whole_file(path.string(), migration_marker_content()));
}

std::string migration_folder_name() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A clock set before 1970 gives a negative count, which would put a second minus sign into the
  // name.
  if (nanos < 0) nanos = 0;
  return ".Quoma-migration-" + std::to_string(::getpid()) + "-" + std::to_string(nanos);
}

IoStatus copy_profile_tree(const fs::path& from, const fs::path& to) {
  IoStatus failure;
  int listed = platform::list_dir(from.string(), [&](const std::string& name) -> int {
    const std::string source = (from / name).string();
    const std::string dest = (to / name).string();
    struct stat st {};
    if (int err = platform::stat_no_follow(source, st)) {
      failure = IoError::os(err);
      return 1;
    }
    if (S_ISDIR(st.st_mode)) {
      if (int err = platform::make_private_dir(dest)) {
        failure = IoError::os(err);
        return 1;
      }
      failure = copy_profile_tree(source, dest);
      return failure ? 1 : 0;
    }
    // Symbolic links end up here too, because the stat above does not follow them.
    if (!S_ISREG(st.st_mode)) {
      failure = IoError::fixed(kProfileContainsLink);
      return 1;
    }
    if (int err = platform::copy_new_file(source, dest)) {
      failure = IoError::os(err);
      return 1;
    }
    return 0;
  });
  // The callback's 1 is a stop signal, not an errno value, so the recorded cause is returned
  // before `listed` is considered.
  if (failure) return failure;
  return from_errno(listed);
}

IoStatus prepare_profile_dir(const fs::path& legacy, const fs::path& target) {
  if (auto err = reject_link(legacy)) return err;
  if (auto err = reject_link(target)) return err;
  const fs::path parent = target.parent_path();
  // A bare name has an empty parent, and "/" is its own parent; neither leaves a folder to create
  // the target in.
  const bool has_parent = !parent.empty() && parent != target;
  if (has_parent) {
    if (auto err = reject_link(parent)) return err;
  }

  struct stat st {};
  if (platform::stat_follow(target.string(), st) == 0) {
    // An existing folder ends the work here, so the legacy profile is not copied over it on later
    // starts.
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return IoError::fixed(kProfileNotDirectory);
  }
  if (!has_parent) return IoError::fixed(kInvalidProfilePath);
  if (int err = platform::make_private_dirs(parent.string())) return IoError::os(err);

  if (platform::stat_follow(legacy.string(), st) != 0) {
    return from_errno(platform::make_private_dir(target.string()));
  }

  // Placed in the target's own parent so that the final rename stays within one folder.
  const fs::path temporary = parent / migration_folder_name();
  if (int err = platform::make_private_dir(temporary.string())) return IoError::os(err);
  if (auto err = copy_profile_tree(legacy, temporary)) return err;
  if (auto err = write_migration_marker(temporary / std::string(kMigrationMarkerName))) return err;
  return from_errno(platform::rename_no_replace(temporary.string(), target.string()));
}

}  // namespace quoma
