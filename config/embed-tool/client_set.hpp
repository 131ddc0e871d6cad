#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded/phf.hpp"

namespace quoma::embed {

// One file of a client build: its absolute path ("/assets/app.js") and its bytes.
struct SourceFile {
  std::string path;
  std::string bytes;
};

struct BuiltFile {
  std::string path;
  std::string compressed;  // one brotli stream
};

struct BuiltPage {
  std::string path;
  std::vector<std::string> script_hashes;  // of the page's inline scripts
};

// Everything one embedded client set consists of, ready to be written out as tables.
struct ClientSet {
  std::uint64_t table_key = 0;
  std::vector<config::Displacement> file_displacements;
  std::vector<BuiltFile> files;            // in slot order
  std::vector<std::string> script_hashes;  // one per ".js" file, sorted by path
  std::vector<config::Displacement> page_displacements;
  std::vector<BuiltPage> pages;  // the ".html" files, in slot order
};

// Where each key goes in a hash-and-displace table: one displacement pair per five keys, and for
// each slot the index of the key placed there. nullopt when this table key admits no layout.
struct PhfLayout {
  std::vector<config::Displacement> displacements;
  std::vector<std::size_t> key_at_slot;
};
std::optional<PhfLayout> layout_phf(const std::vector<std::string_view>& keys,
                                    std::uint64_t table_key);

// Brotli at quality 11 with a 4 MiB window. Throws std::runtime_error if the encoder fails.
std::string brotli_compress(std::string_view bytes);

// "'sha256-<standard base64 of the SHA-256 of bytes>'".
std::string csp_sha256_source(std::string_view bytes);

// The contents of the page's inline <script> elements (those without a src attribute), in order.
std::vector<std::string> inline_scripts(std::string_view html);

// Compresses every file, hashes the scripts and lays out both tables under one table key.
// Throws std::invalid_argument when the paths are not unique, do not begin with "/", or no
// "/index.html" is among them.
ClientSet build_client_set(std::vector<SourceFile> files);

}  // namespace quoma::embed
