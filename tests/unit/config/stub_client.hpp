#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace quoma::testing {

// The bytes of one file of the stand-in client as it lies on disk ("assets/index-stub.js").
inline std::string stub_file(std::string_view relative_path) {
  std::ifstream in(std::filesystem::path(QUOMA_STUB_CLIENT_DIR) / relative_path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the stand-in client: absolute path ("/index.html") to bytes, sorted by path.
inline std::map<std::string, std::string> stub_files() {
  const std::filesystem::path root(QUOMA_STUB_CLIENT_DIR);
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    files["/" + relative] = stub_file(relative);
  }
  return files;
}

}  // namespace quoma::testing
