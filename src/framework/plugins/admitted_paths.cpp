/*
 * Records the paths the user picked and checks requested paths against them. Both sides go through
 * the same normalisation, so different spellings of one path compare equal; relative paths are
 * neither recorded nor admitted.
 */
#include "src/framework/plugins/admitted_paths.hpp"

#include <algorithm>

#include "src/framework/app.hpp"

namespace quoma::framework {
namespace {

std::filesystem::path normal(const std::filesystem::path& path) {
  std::filesystem::path out = path.lexically_normal();
  // A root such as "/" has no file name either, but is kept as it is.
  if (out.has_filename() || out == out.root_path()) return out;
  return out.parent_path();  // "a/b/" names "a/b"
}

}  // namespace

void AdmittedPaths::admit_file(const std::filesystem::path& path) {
  if (!path.is_absolute()) return;
  std::lock_guard lock(mutex_);
  entries_.push_back({normal(path), false, false});
}

void AdmittedPaths::admit_folder(const std::filesystem::path& path, bool recursive) {
  if (!path.is_absolute()) return;
  std::lock_guard lock(mutex_);
  entries_.push_back({normal(path), true, recursive});
}

std::optional<std::filesystem::path> AdmittedPaths::admitted_form(
    const std::filesystem::path& path) const {
  if (!path.is_absolute()) return std::nullopt;
  std::filesystem::path wanted = normal(path);
  std::lock_guard lock(mutex_);
  const bool admitted = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    if (wanted == entry.path) return true;
    if (!entry.folder) return false;
    // With folder "/a/b", this admits "/a/b/c" but not "/a/b/c/d".
    if (!entry.recursive) return wanted.parent_path() == entry.path;
    // Compares whole components, not characters: a recursive "/a/b" admits "/a/b/c/d", but not
    // "/a/bc", because "b" and "bc" differ before the entry is used up.
    const auto [end, ignored] =
        std::mismatch(entry.path.begin(), entry.path.end(), wanted.begin(), wanted.end());
    return end == entry.path.end();
  });
  if (!admitted) return std::nullopt;
  return wanted;
}

AdmittedPaths& admitted_paths(App& app) {
  if (AdmittedPaths* existing = app.state<AdmittedPaths>()) return *existing;
  app.manage(std::make_shared<AdmittedPaths>());
  return *app.state<AdmittedPaths>();
}

}  // namespace quoma::framework
