/*
 * Helpers with which the backup tests read, write and count real files, together with a short name
 * for the shared temporary folder.
 */
#pragma once

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temporary_folder.hpp"

namespace quoma::backups::testing {

using TempFolder = quoma::testing::TemporaryFolder;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Counts hidden files such as partial ones, but does not look into subfolders. A missing folder
// throws.
inline std::size_t entry_count(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

}  // namespace quoma::backups::testing
