/*
 * Checks that client files packed into hash tables come back byte for byte by path. A path is
 * hashed with the table key, the hashes and displacements choose a slot, and the compressed bytes
 * stored there are unpacked. The first cases compare embedded_client_tables with the stub files on
 * disk; later ones build sets in memory with build_client_set and read them through
 * ClientSetTables. The Brotli cases use streams without tables, and the last one also covers what
 * a thread keeps between reads.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "config/embed-tool/client_set.hpp"
#include "config/embedded/brotli_read.hpp"
#include "config/embedded/embedded_assets.hpp"
#include "config/embedded/phf.hpp"
#include "tests/unit/config/client_set_tables.hpp"
#include "tests/unit/config/stub_client.hpp"

namespace quoma::config {
namespace {

using testing::stub_files;

// Repeats the slot computation outside EmbeddedAssets, so a test can look at the table entry
// itself. A path that is not stored gets a slot too; the number alone does not prove a hit.
std::uint32_t slot_of(const EmbeddedTables& tables, std::string_view path) {
  return phf_slot(phf_hashes(path, tables.table_key), tables.file_displacements,
                  static_cast<std::uint32_t>(tables.files.size()));
}

TEST(EmbeddedStub, EveryFileSitsAtItsOwnSlotAndDecompressesToItsBytes) {
  const EmbeddedTables& tables = embedded_client_tables();
  const EmbeddedAssets assets(tables);
  const auto files = stub_files();
  ASSERT_EQ(tables.files.size(), files.size());
  // One displacement serves a bucket of five files on average, and the division rounds up: 11
  // files would need (11 + 4) / 5 = 3.
  EXPECT_EQ(tables.file_displacements.size(), (files.size() + 4) / 5);
  for (const auto& [path, bytes] : files) {
    SCOPED_TRACE(path);
    EXPECT_EQ(tables.files[slot_of(tables, path)].path, path);
    EXPECT_EQ(assets.lookup_embedded_file(path), bytes);
  }
  // The listing follows slot order, not path order, so it is compared with the table index by
  // index.
  const auto listing = assets.listing();
  ASSERT_EQ(listing.size(), tables.files.size());
  for (std::size_t i = 0; i < listing.size(); ++i)
    EXPECT_EQ(listing[i].first, tables.files[i].path);
}

// The expected list is hashed from the files on disk, not read from the tables, so a script that
// changed without the tables being rebuilt fails here.
TEST(EmbeddedStub, ScriptHashesCoverEveryScriptSortedByPathAndPagesHaveNoneOfTheirOwn) {
  const EmbeddedAssets assets(embedded_client_tables());
  std::vector<std::string> expected;
  for (const auto& [path, bytes] : stub_files()) {  // a map: sorted by path
    if (path.ends_with(".js")) expected.push_back(embed::csp_sha256_source(bytes));
  }
  // Stops if the stub client no longer has two scripts, since an empty expected list would prove
  // nothing.
  ASSERT_EQ(expected.size(), 2u);
  std::vector<std::string> listed;
  for (const CspHashEntry& entry : assets.csp_hashes_for("/index.html")) {
    EXPECT_EQ(entry.kind, CspHashEntry::Kind::script);
    listed.emplace_back(entry.source);
  }
  EXPECT_EQ(listed, expected);
  // A path that is not a page still gets the hashes of the script files.
  EXPECT_EQ(assets.csp_hashes_for("/assets/index-stub.js").size(), expected.size());
  ASSERT_EQ(embedded_client_tables().pages.size(), 1u);
  EXPECT_EQ(embedded_client_tables().pages[0].path, "/index.html");
}

// Makes distinct paths by giving each index its own multiple of 7919. Index 1 gives
// /assets/chunk-7919.js, and index 3, divisible by three, gives /assets/chunk-23757.css. The list
// begins with /index.html because build_client_set refuses a set without it; that entry is part of
// the count.
std::vector<embed::SourceFile> generated_paths(std::size_t count) {
  std::vector<embed::SourceFile> files{{"/index.html", "<!doctype html><p>x</p>"}};
  for (std::size_t i = 1; i < count; ++i) {
    files.push_back({"/assets/chunk-" + std::to_string(i * 7919) + (i % 3 ? ".js" : ".css"),
                     "body " + std::to_string(i)});
  }
  return files;
}

TEST(EmbeddedTables, AGeneratedSetOf300PathsFindsEachAtItsOwnSlot) {
  const testing::ClientSetTables built(embed::build_client_set(generated_paths(300)));
  const EmbeddedTables& tables = built.tables();
  const EmbeddedAssets assets = built.assets();
  // 300 files in buckets of five: (300 + 4) / 5 = 60.
  EXPECT_EQ(tables.file_displacements.size(), 60u);
  std::set<std::uint32_t> slots;
  for (const embed::SourceFile& file : generated_paths(300)) {
    const std::uint32_t slot = slot_of(tables, file.path);
    EXPECT_EQ(tables.files[slot].path, file.path);
    slots.insert(slot);
    EXPECT_EQ(assets.lookup_embedded_file(file.path), file.bytes) << file.path;
  }
  // As many different slots as files means that no two paths share one, so the table has neither
  // collisions nor gaps.
  EXPECT_EQ(slots.size(), 300u);
}

// A lookup must compare the stored path after finding the slot, because a foreign path can also
// hash to an occupied one.
TEST(EmbeddedTables, AMissOrAPathSharingASlotFindsNothing) {
  const testing::ClientSetTables built(embed::build_client_set(generated_paths(300)));
  const EmbeddedAssets assets = built.assets();
  EXPECT_FALSE(assets.lookup_embedded_file("/assets/none.js").has_value());
  EXPECT_FALSE(assets.lookup_embedded_file("").has_value());
  // Search for a path that is not stored but hashes to the slot of a stored one.
  const std::string_view stored = built.tables().files[0].path;
  bool found_collision = false;
  for (int i = 0; i < 100000 && !found_collision; ++i) {
    const std::string candidate = "/x" + std::to_string(i);
    // About one candidate in 300 lands in slot 0, so 100000 tries leave ample room. The key is
    // repeatable, so the search ends at the same candidate on each run.
    if (slot_of(built.tables(), candidate) != 0) continue;
    found_collision = true;
    EXPECT_NE(candidate, stored);
    EXPECT_FALSE(assets.lookup_embedded_file(candidate).has_value()) << candidate;
  }
  // Without this check the test would pass without having tried a collision.
  EXPECT_TRUE(found_collision);
}

// The table key must come out the same for the same input, because the slot of a file depends on
// it.
TEST(EmbeddedTables, ABuildIsRepeatableAndRefusesBadPathLists) {
  const embed::ClientSet first = embed::build_client_set(generated_paths(40));
  const embed::ClientSet second = embed::build_client_set(generated_paths(40));
  EXPECT_EQ(first.table_key, second.table_key);
  ASSERT_EQ(first.files.size(), second.files.size());
  for (std::size_t i = 0; i < first.files.size(); ++i) {
    EXPECT_EQ(first.files[i].path, second.files[i].path);
  }
  // The three refusals are a list without /index.html, the same path twice even with different
  // bytes, and a path without its leading slash.
  EXPECT_THROW(embed::build_client_set({{"/a.js", "x"}}), std::invalid_argument);
  EXPECT_THROW(embed::build_client_set({{"/index.html", "x"}, {"/index.html", "y"}}),
               std::invalid_argument);
  EXPECT_THROW(embed::build_client_set({{"/index.html", "x"}, {"a.js", "y"}}),
               std::invalid_argument);
}

// The page mixes what counts with what does not: a tag name in capitals with an attribute counts,
// while a script with src has no inline text and <scripted> is another element.
TEST(EmbeddedTables, PagesListTheirInlineScriptsButNeverStyles) {
  const std::string page =
      "<!doctype html><head><style>p{color:red}</style><script>boot()</script>"
      "<script type=\"module\" src=\"/a.js\"></script><SCRIPT nonce=x>two()</SCRIPT>"
      "<scripted>no</scripted></head>";
  EXPECT_EQ(embed::inline_scripts(page), (std::vector<std::string>{"boot()", "two()"}));
  const testing::ClientSetTables built(
      embed::build_client_set({{"/index.html", page}, {"/a.js", "a()"}}));
  const auto hashes = built.assets().csp_hashes_for("/index.html");
  // One hash for the file /a.js and two for the inline scripts; the style block adds none.
  ASSERT_EQ(hashes.size(), 3u);
  EXPECT_EQ(hashes[0].source, embed::csp_sha256_source("a()"));  // the file hashes first
  EXPECT_EQ(hashes[1].source, embed::csp_sha256_source("boot()"));
  EXPECT_EQ(hashes[2].source, embed::csp_sha256_source("two()"));
  for (const CspHashEntry& entry : hashes) EXPECT_EQ(entry.kind, CspHashEntry::Kind::script);
}

TEST(Brotli, DamagedTruncatedOrExtendedStreamsReadAsNothing) {
  std::string large;
  // The unsigned product wraps modulo 2^32, which C++ defines, so the text is the same on each
  // platform. Its scattered digits keep the stream long enough to cut in half and to overwrite 16
  // bytes.
  for (int i = 0; i < 20000; ++i) large += std::to_string(i * 2654435761u % 1000003) + ",";
  const std::string stream = embed::brotli_compress(large);
  const auto bytes = [](const std::string& s) { return std::as_bytes(std::span(s)); };
  EXPECT_EQ(brotli_decompress(bytes(stream)), large);
  // An empty file still has a stream and reads as an empty string. Zero bytes of input, tried
  // below, are no stream and read as nothing.
  EXPECT_EQ(brotli_decompress(bytes(embed::brotli_compress(""))), "");

  std::string truncated = stream.substr(0, stream.size() / 2);
  EXPECT_FALSE(brotli_decompress(bytes(truncated)).has_value());
  // A complete stream followed by one more byte is refused, so the input must end exactly where
  // the stream does.
  EXPECT_FALSE(brotli_decompress(bytes(stream + "x")).has_value());
  EXPECT_FALSE(brotli_decompress({}).has_value());
  std::string damaged = stream;
  for (std::size_t i = 0; i < 16; ++i) damaged[i] = static_cast<char>(0xFF);
  EXPECT_FALSE(brotli_decompress(bytes(damaged)).has_value());
}

// A thread keeps its decoder's memory and output buffer from file to file: files of very
// different sizes in turn, a damaged one among them, and several threads at once each read
// every file exactly.
TEST(Brotli, FilesOfAnySizeInTurnAndOnSeveralThreadsReadExactly) {
  // The seed shifts the sequence, so texts of different lengths do not start alike and leftovers
  // of one file cannot pass for the start of another.
  const auto numbers = [](int count, std::uint32_t seed) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += std::to_string((i + seed) * 2654435761u % 1000003) + ",";
    return text;
  };
  // The sizes jump up and down on purpose: a large file followed by a small one would show stale
  // bytes or a wrong length in a reused buffer.
  const std::vector<std::string> files = {"",
                                          "a",
                                          numbers(100, 1),
                                          numbers(400000, 2),
                                          numbers(3000, 3),
                                          std::string(3 << 20, 'q'),
                                          numbers(60000, 4)};
  std::vector<std::string> streams;
  for (const std::string& file : files) streams.push_back(embed::brotli_compress(file));
  std::string damaged = streams[3];
  // XOR with a nonzero value is sure to change the byte, whatever the compressor wrote there.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5A);
  const auto bytes = [](const std::string& s) { return std::as_bytes(std::span(s)); };

  const auto read_all = [&] {
    int exact = 0;
    for (int round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < files.size(); ++i) {
        // An optional that is empty compares unequal to a string, so a failed read adds 0.
        exact += brotli_decompress(bytes(streams[i])) == files[i] ? 1 : 0;
        // A damaged stream between two good ones reads as nothing, or as other bytes, never as
        // the file, and leaves the thread's buffers fit for the next.
        if (i == 2) exact += brotli_decompress(bytes(damaged)) != files[3] ? 1 : 0;
      }
    }
    return exact;
  };
  // Seven good reads and one damaged read per round, three rounds: 3 * (7 + 1) = 24.
  const int expected = 3 * (static_cast<int>(files.size()) + 1);
  EXPECT_EQ(read_all(), expected);

  // The vector gets its full size before the threads start, so its elements stay in place and each
  // thread writes its own without a lock. The results are read after the joins.
  std::vector<int> results(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    // The index is captured by value because the loop changes t while the thread may still be
    // starting.
    threads.emplace_back([&, t] { results[t] = read_all(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const int result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace quoma::config
