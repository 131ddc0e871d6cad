#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/csp.hpp"
#include "config/embedded/phf.hpp"

namespace quoma::config {

// One embedded client file: its absolute path ("/index.html") and its bytes as one brotli stream.
struct EmbeddedFile {
  std::string_view path;
  std::span<const std::byte> data;
};

// The inline script and style hashes of one HTML page.
struct PageCspHashes {
  std::string_view path;
  std::span<const CspHashEntry> entries;
};

// The constant tables of one embedded client set, as the build tool generates them: two perfect
// hash tables sharing one table key, and the script hashes of every ".js" file, sorted by path.
struct EmbeddedTables {
  std::uint64_t table_key;
  std::span<const Displacement> file_displacements;
  std::span<const EmbeddedFile> files;  // each at the slot its path hashes to
  std::span<const CspHashEntry> script_hashes;
  std::span<const Displacement> page_displacements;
  std::span<const PageCspHashes> pages;
};

// The tables of the one client set this program carries. Each generated set library
// (cmake/EmbedClient.cmake) defines it; an executable links exactly one set.
const EmbeddedTables& embedded_client_tables();

// The embedded client files, read through the operations the framework uses. A view over
// constant tables: cheap to copy, and safe to use from any thread.
class EmbeddedAssets {
 public:
  explicit EmbeddedAssets(const EmbeddedTables& tables) : tables_(&tables) {}

  // Called once when the application is set up; there is nothing to prepare.
  void setup() const {}

  // The decompressed bytes of the file whose path equals `key`, or nullopt when there is none or
  // its stream is damaged.
  std::optional<std::string> lookup_embedded_file(std::string_view key) const;

  // Every entry as (path, stored compressed bytes), in the order of the entry table.
  std::vector<std::pair<std::string_view, std::span<const std::byte>>> listing() const;

  // The script hashes in their order, then the page's own hashes (none when `key` is no page).
  std::vector<CspHashEntry> csp_hashes_for(std::string_view key) const;

  const EmbeddedTables& tables() const { return *tables_; }

 private:
  const EmbeddedTables* tables_;
};

}  // namespace quoma::config
