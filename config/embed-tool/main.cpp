// quoma-embed: turns a client build folder into the embedded client files of one program.
//   quoma-embed <client dist folder> <output folder> <symbol>
// writes embedded_data.bin, embedded_data.S and embedded_tables.cpp into the output folder.

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "config/embed-tool/client_set.hpp"
#include "config/embed-tool/generate.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes to a sibling ".tmp" file first, so a failure while writing leaves an earlier output under
// the final name as it was.
void write_file(const fs::path& path, const std::string& contents) {
  const fs::path temporary = path.string() + ".tmp";
  {
    // This block closes the stream, which flushes its last buffered bytes, before the rename
    // below.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, path);
}

std::vector<quoma::embed::SourceFile> read_client(const fs::path& dist) {
  if (!fs::is_directory(dist)) throw std::runtime_error("not a folder: " + dist.string());
  std::vector<quoma::embed::SourceFile> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    // The key is the path relative to the dist folder: "dist/assets/app.js" becomes
    // "/assets/app.js". generic_string() gives "/" separators on every platform, and
    // build_client_set rejects paths without the leading "/".
    files.push_back(
        {"/" + entry.path().lexically_relative(dist).generic_string(), read_file(entry.path())});
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; 1 means the build itself failed.
  if (argc != 4) {
    std::cerr << "usage: quoma-embed <client dist folder> <output folder> <symbol>\n";
    return 2;
  }
  try {
    const fs::path output(argv[2]);
    fs::create_directories(output);
    const quoma::embed::ClientSet set = quoma::embed::build_client_set(read_client(argv[1]));
    // The assembly source names this path in its .incbin, so it is made absolute to hold whatever
    // folder the assembler runs in.
    const fs::path blob = fs::absolute(output / "embedded_data.bin");
    const quoma::embed::GeneratedSources sources =
        quoma::embed::generate_sources(set, argv[3], blob.string());
    // Nothing is written until both the set and its sources are complete, so a rejected client
    // leaves the earlier outputs alone.
    write_file(blob, sources.blob);
    write_file(output / "embedded_data.S", sources.assembly);
    write_file(output / "embedded_tables.cpp", sources.tables);
  } catch (const std::exception& error) {
    std::cerr << "quoma-embed: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
