// A small RAII layer over one SQLite connection. Every statement takes its values through bound
// parameters. The connection is shared by all request threads, so callers hold `lock()` around each
// unit of work (one request's reads and writes, one transaction).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quoma::service {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

struct Blob {
  std::string bytes;
};

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::nullptr_t);
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, const std::string& value);
  Statement& bind(int index, const Blob& value);
  // Binds the text, or NULL when there is none.
  Statement& bind(int index, const std::optional<std::string>& value);

  // Makes the statement ready to run again with new values.
  Statement& reset();

  // Steps once; true while a row is available.
  bool step();
  void run();  // steps to completion

  bool is_null(int column) const;
  std::int64_t integer(int column) const;
  std::string text(int column) const;
  // The column's text without a copy; valid until the next step.
  std::string_view text_view(int column) const;

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

class Database {
 public:
  // Opens `path` (":memory:" for a database that lives as long as the process) and creates the
  // schema when it is missing.
  explicit Database(const std::string& path);

  std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }

  Statement prepare(const std::string& sql) { return Statement(db_.get(), sql); }
  void exec(const std::string& sql);
  std::int64_t changes() const { return sqlite3_changes(db_.get()); }
  std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Closer> db_;
  std::recursive_mutex mutex_;
};

// Begins an immediate transaction and rolls it back unless `commit()` was called.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace quoma::service
