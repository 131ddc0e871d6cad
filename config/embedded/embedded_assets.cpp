/*
 * Answers lookups by path from constant tables, without building any index at run time. A path is
 * hashed to one slot of the file table or the page table, and the entry there is accepted only if
 * its own path matches. File bytes are decompressed on each lookup, while the listing hands out
 * views of the stored bytes.
 */
#include "config/embedded/embedded_assets.hpp"

#include "config/embedded/brotli_read.hpp"

namespace quoma::config {
namespace {

// The entry whose path equals `key`: one hash, one table read, one comparison.
template <typename Entry>
const Entry* find_entry(std::string_view key, std::uint64_t table_key,
                        std::span<const Displacement> pairs, std::span<const Entry> entries) {
  // An empty table, such as the page table of a set without pages, must stop here: phf_slot takes
  // remainders by both counts.
  if (pairs.empty() || entries.empty()) return nullptr;
  const std::uint32_t slot =
      phf_slot(phf_hashes(key, table_key), pairs, static_cast<std::uint32_t>(entries.size()));
  const Entry& entry = entries[slot];
  // An unknown path also hashes to some slot, where it meets another path's entry; this comparison
  // turns that into a miss.
  return entry.path == key ? &entry : nullptr;
}

}  // namespace

std::optional<std::string> EmbeddedAssets::lookup_embedded_file(std::string_view key) const {
  const EmbeddedFile* file =
      find_entry(key, tables_->table_key, tables_->file_displacements, tables_->files);
  if (file == nullptr) return std::nullopt;
  return brotli_decompress(file->data);
}

std::vector<std::pair<std::string_view, std::span<const std::byte>>> EmbeddedAssets::listing()
    const {
  std::vector<std::pair<std::string_view, std::span<const std::byte>>> entries;
  entries.reserve(tables_->files.size());
  for (const EmbeddedFile& file : tables_->files) entries.emplace_back(file.path, file.data);
  return entries;
}

std::vector<CspHashEntry> EmbeddedAssets::csp_hashes_for(std::string_view key) const {
  std::vector<CspHashEntry> hashes(tables_->script_hashes.begin(), tables_->script_hashes.end());
  if (const PageCspHashes* page =
          find_entry(key, tables_->table_key, tables_->page_displacements, tables_->pages)) {
    hashes.insert(hashes.end(), page->entries.begin(), page->entries.end());
  }
  return hashes;
}

}  // namespace quoma::config
