/*
 * Turns the files of a client build into the tables that are embedded in the program: compressed
 * files, page entries and script hashes. build_client_set checks and sorts the paths, then tries
 * table keys until layout_phf finds a collision-free layout for both the files and the pages. It
 * then writes both tables in slot order. Script hashes are taken from the uncompressed bytes, and
 * the same input gives the same key and layout.
 */
#include "config/embed-tool/client_set.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

#include "config/embedded/phf.hpp"
#include "src/util/base64.hpp"
#include "src/util/sha256.hpp"

namespace quoma::embed {
namespace {

// The average bucket size: 12 keys give (12 + 4) / 5 = 3 buckets, each with one displacement pair.
constexpr std::size_t kKeysPerDisplacement = 5;
// 11 is the highest quality brotli offers; it is slow to compress, a cost paid only when the
// tables are built.
constexpr int kBrotliQuality = 11;
constexpr int kBrotliWindowBits = 22;
constexpr int kMaxTableKeyAttempts = 1000;

// Table keys are tried in a fixed order (splitmix64 from a fixed seed), so a build is repeatable.
std::uint64_t next_table_key(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Whether the attribute text of a start tag names a src attribute.
bool has_src_attribute(std::string_view attributes) {
  const std::string text = lower(attributes);
  for (std::size_t at = text.find("src"); at != std::string::npos; at = text.find("src", at + 1)) {
    // Both neighbours are checked so that only the whole word counts: "data-src" fails on the "-"
    // before it and "srcset" on the "s" after it.
    const bool starts = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]));
    const std::size_t after = at + 3;
    const bool ends = after == text.size() || text[after] == '=' ||
                      std::isspace(static_cast<unsigned char>(text[after])) || text[after] == '/';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

// Hashes the keys into buckets, then searches for each bucket a pair (d1, d2) that sends all its
// keys to free slots. There are as many slots as keys, so a finished layout has no gaps. Equal
// keys would always collide and make every table key fail, so callers must pass distinct ones. The
// layout holds indexes into keys, not the texts.
std::optional<PhfLayout> layout_phf(const std::vector<std::string_view>& keys,
                                    std::uint64_t table_key) {
  const std::size_t n = keys.size();
  if (n == 0) return PhfLayout{};
  const auto slot_count = static_cast<std::uint32_t>(n);
  const std::size_t bucket_count = (n + kKeysPerDisplacement - 1) / kKeysPerDisplacement;

  std::vector<config::PhfHashes> hashes;
  hashes.reserve(n);
  for (const std::string_view key : keys) hashes.push_back(config::phf_hashes(key, table_key));

  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<std::size_t> order(bucket_count);
  for (std::size_t i = 0; i < bucket_count; ++i) order[i] = i;
  // The largest buckets are the hardest to place, so they go first while most slots are free. The
  // stable sort keeps ties in index order, which keeps the layout repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  PhfLayout layout{std::vector<config::Displacement>(bucket_count),
                   std::vector<std::size_t>(n, kFree)};
  // Marks the slots used by the current attempt. Raising generation makes all old marks stale, so
  // the array need not be cleared for each pair; counting starts at 1, so 0 means not tried yet.
  std::vector<std::uint64_t> tried_in(n, 0);
  std::uint64_t generation = 0;
  std::vector<std::pair<std::uint32_t, std::size_t>> placed;
  for (const std::size_t bucket : order) {
    bool found = false;
    for (std::uint32_t d1 = 0; d1 < slot_count && !found; ++d1) {
      for (std::uint32_t d2 = 0; d2 < slot_count && !found; ++d2) {
        ++generation;
        placed.clear();
        bool fits = true;
        for (const std::size_t key : buckets[bucket]) {
          const std::uint32_t slot = config::phf_displace(hashes[key], {d1, d2}, slot_count);
          if (layout.key_at_slot[slot] != kFree || tried_in[slot] == generation) {
            fits = false;
            break;
          }
          tried_in[slot] = generation;
          placed.emplace_back(slot, key);
        }
        if (!fits) continue;
        // The layout is written only after every key of the bucket fits, so a failed attempt has
        // nothing to undo. An empty bucket fits at once with {0, 0}.
        layout.displacements[bucket] = {d1, d2};
        for (const auto& [slot, key] : placed) layout.key_at_slot[slot] = key;
        found = true;
      }
    }
    if (!found) return std::nullopt;
  }
  return layout;
}

std::string brotli_compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  if (out.empty()) out.resize(16);  // an empty input still needs room for its one-byte stream
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(kBrotliQuality, kBrotliWindowBits, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  // The encoder takes size as the room available and overwrites it with the length written, so the
  // unused tail is cut off here.
  out.resize(size);
  return out;
}

// The hash must cover exactly the bytes the browser sees as the script; even trimming white space
// would make it differ and the script would be blocked.
std::string csp_sha256_source(std::string_view bytes) {
  return "'sha256-" + util::base64_encode(util::sha256(bytes)) + "'";
}

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> scripts;
  // Tags are searched in a lower-case copy of the same length, while the script is cut from the
  // original at the same offsets. "<SCRIPT>a()</SCRIPT>" has tag_end 7 and close 11, which yields
  // "a()" with its case kept.
  const std::string text = lower(html);
  std::size_t at = 0;
  while ((at = text.find("<script", at)) != std::string::npos) {
    const std::size_t name_end = at + 7;
    // Skips longer tag names that merely begin the same way, such as "<scripts>".
    if (name_end < text.size() && text[name_end] != '>' &&
        !std::isspace(static_cast<unsigned char>(text[name_end])) && text[name_end] != '/') {
      at = name_end;
      continue;
    }
    const std::size_t tag_end = text.find('>', name_end);
    if (tag_end == std::string::npos) break;
    const std::size_t close = text.find("</script", tag_end + 1);
    if (close == std::string::npos) break;
    if (!has_src_attribute(html.substr(name_end, tag_end - name_end))) {
      scripts.emplace_back(html.substr(tag_end + 1, close - tag_end - 1));
    }
    // Continuing at the closing tag is enough, because its "/" keeps it from matching "<script",
    // and it skips any such text inside the script.
    at = close;
  }
  return scripts;
}

ClientSet build_client_set(std::vector<SourceFile> files) {
  // These views point into the path strings, which the sort below moves around, so the set must
  // not be read after it. The key lists are built after the sort for the same reason.
  std::set<std::string_view> paths;
  for (const SourceFile& file : files) {
    if (file.path.empty() || file.path.front() != '/') {
      throw std::invalid_argument("embedded path must begin with /: " + file.path);
    }
    if (!paths.insert(file.path).second) {
      throw std::invalid_argument("embedded path given twice: " + file.path);
    }
  }
  if (!paths.contains("/index.html")) {
    throw std::invalid_argument("the client build has no /index.html");
  }

  // Sorting makes the tables and the order of script_hashes independent of the order in which the
  // files were passed in.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  ClientSet set;
  std::vector<std::string_view> file_keys;
  std::vector<std::string_view> page_keys;
  std::vector<const SourceFile*> page_files;
  for (const SourceFile& file : files) {
    file_keys.push_back(file.path);
    if (file.path.ends_with(".js")) set.script_hashes.push_back(csp_sha256_source(file.bytes));
    if (file.path.ends_with(".html")) {
      // Both lists grow together, so an index into page_keys is also the index of its file in
      // page_files.
      page_keys.push_back(file.path);
      page_files.push_back(&file);
    }
  }

  std::uint64_t seed = 0;
  std::optional<PhfLayout> file_layout;
  std::optional<PhfLayout> page_layout;
  for (int attempt = 0; attempt < kMaxTableKeyAttempts; ++attempt) {
    // The two tables share one key, so a key that suits the files but not the pages is dropped and
    // both are laid out again.
    set.table_key = next_table_key(seed);
    file_layout = layout_phf(file_keys, set.table_key);
    if (!file_layout) continue;
    page_layout = layout_phf(page_keys, set.table_key);
    if (page_layout) break;
  }
  if (!file_layout || !page_layout) throw std::runtime_error("no perfect hash table found");

  set.file_displacements = file_layout->displacements;
  // Files are emitted by slot: set.files[s] is the file whose path hashes to slot s. The indexes
  // refer to the sorted files, so their order must not change before this point.
  for (const std::size_t index : file_layout->key_at_slot) {
    set.files.push_back({files[index].path, brotli_compress(files[index].bytes)});
  }
  set.page_displacements = page_layout->displacements;
  for (const std::size_t index : page_layout->key_at_slot) {
    BuiltPage page{page_files[index]->path, {}};
    for (const std::string& script : inline_scripts(page_files[index]->bytes)) {
      page.script_hashes.push_back(csp_sha256_source(script));
    }
    set.pages.push_back(std::move(page));
  }
  return set;
}

}  // namespace quoma::embed
