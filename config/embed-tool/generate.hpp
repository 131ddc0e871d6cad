#pragma once

#include <string>
#include <string_view>

#include "config/embed-tool/client_set.hpp"

namespace quoma::embed {

// The three outputs for one client set: the blob of every compressed file, the assembly source
// that includes the blob (`.incbin` of `blob_path`) under the symbol `symbol`, and the C++ source
// of the tables, which defines quoma::config::embedded_client_tables().
struct GeneratedSources {
  std::string blob;
  std::string assembly;
  std::string tables;
};

GeneratedSources generate_sources(const ClientSet& set, std::string_view symbol,
                                  std::string_view blob_path);

// A C++ string literal, quotes included, that spells `bytes` exactly.
std::string cpp_string_literal(std::string_view bytes);

}  // namespace quoma::embed
