#pragma once

#include <vector>

#include "config/embed-tool/client_set.hpp"
#include "config/embedded/embedded_assets.hpp"

namespace quoma::testing {

// The tables of a client set built in the test, as the generated code would lay them out. The
// set may be changed (a damaged stream) before the tables are made.
class ClientSetTables {
 public:
  explicit ClientSetTables(embed::ClientSet set) : set_(std::move(set)) {
    for (const embed::BuiltFile& file : set_.files) {
      files_.push_back({file.path, std::as_bytes(std::span(file.compressed))});
    }
    for (const std::string& hash : set_.script_hashes) {
      scripts_.push_back({config::CspHashEntry::Kind::script, hash});
    }
    page_entries_.resize(set_.pages.size());
    for (std::size_t i = 0; i < set_.pages.size(); ++i) {
      for (const std::string& hash : set_.pages[i].script_hashes) {
        page_entries_[i].push_back({config::CspHashEntry::Kind::script, hash});
      }
      pages_.push_back({set_.pages[i].path, page_entries_[i]});
    }
    tables_ = {set_.table_key, set_.file_displacements, files_,
               scripts_,       set_.page_displacements, pages_};
  }
  ClientSetTables(const ClientSetTables&) = delete;
  ClientSetTables& operator=(const ClientSetTables&) = delete;

  const config::EmbeddedTables& tables() const { return tables_; }
  config::EmbeddedAssets assets() const { return config::EmbeddedAssets(tables_); }
  const embed::ClientSet& set() const { return set_; }

 private:
  embed::ClientSet set_;
  std::vector<config::EmbeddedFile> files_;
  std::vector<config::CspHashEntry> scripts_;
  std::vector<std::vector<config::CspHashEntry>> page_entries_;
  std::vector<config::PageCspHashes> pages_;
  config::EmbeddedTables tables_{};
};

}  // namespace quoma::testing
