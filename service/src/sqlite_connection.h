// The embedded engine: one SQLite file (or ":memory:") used by this process alone.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "database.h"

namespace quoma::service {

class SqliteConnection : public SqlConnection {
 public:
  explicit SqliteConnection(const std::string& path);

  std::unique_ptr<SqlStatement> prepare(const std::string& sql) override;
  void exec(const std::string& sql) override;
  // IMMEDIATE takes the write lock at once, so two writers never both read and then both write.
  void begin() override { exec("BEGIN IMMEDIATE"); }
  void lock_schema() override {}  // the transaction's write lock already holds every writer off
  const std::vector<const char*>& migrations() const override;
  // One process uses the file: there is no other instance to tell.
  void announce_change(const std::string&, std::int64_t) override {}
  void announce_session_end(const std::string&) override {}
  std::unique_ptr<ChangeSubscription> listen(ChangeListener) override;
  // SQLite plans from the shape of the indexes alone while it has no statistics, which keeps a
  // pull on the feed's sequence index whatever was written; gathered ones would make the plans
  // depend on when they were gathered.
  void refresh_statistics(const std::string&) override {}

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace quoma::service
