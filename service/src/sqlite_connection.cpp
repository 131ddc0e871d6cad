#include "sqlite_connection.h"

#include <stdexcept>

#include "schema_migrations.h"

namespace quoma::service {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

class SqliteStatement : public SqlStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    // On failure SQLite leaves raw null, so throwing before statement_ takes it leaks nothing.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
      fail(db, "prepare failed");
    }
    statement_.reset(raw);
  }

  void bind_null(int index) override { check(sqlite3_bind_null(statement_.get(), index)); }

  void bind_integer(int index, std::int64_t value) override {
    check(sqlite3_bind_int64(statement_.get(), index, value));
  }

  void bind_text(int index, const std::string& value) override {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may go away before the
    // statement is stepped.
    check(sqlite3_bind_text(statement_.get(), index, value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT));
  }

  void bind_blob(int index, const std::string& bytes) override {
    check(
        sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }

  void reset() override {
    sqlite3_reset(statement_.get());
    // sqlite3_reset keeps the old bindings; clearing them makes a parameter that is not bound
    // again read as NULL rather than as the previous row's value.
    sqlite3_clear_bindings(statement_.get());
  }

  bool step() override {
    const int rc = sqlite3_step(statement_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "statement failed");
  }

  bool is_null(int column) const override {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
  }

  std::int64_t integer(int column) const override {
    return sqlite3_column_int64(statement_.get(), column);
  }

  std::string_view text_view(int column) const override {
    // The pointer is fetched before the size, the order SQLite advises, since fetching it may
    // convert the value. The view points into SQLite's memory and ends with the next step, reset
    // or finalize; NULL and zero-length values both come back empty.
    const void* data = sqlite3_column_blob(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    if (data == nullptr) return {};
    return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
  }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) fail(db_, "bind failed");
  }

  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

}  // namespace

SqliteConnection::SqliteConnection(const std::string& path) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // SQLite usually returns a handle even when opening fails. Taking ownership first lets fail read
  // its message and still gets it closed when the constructor throws.
  db_.reset(raw);
  if (rc != SQLITE_OK) fail(raw, "cannot open database " + path);
  // WAL keeps readers and the writer apart; synchronous=FULL makes every acknowledged push
  // durable even across a power loss, not only across a killed process.
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=FULL");
  // SQLite enforces foreign keys per connection, and by default not at all, so this must run on
  // each open.
  exec("PRAGMA foreign_keys=ON");
  // A statement that meets another connection's lock retries for up to 5000 ms before it fails as
  // busy.
  exec("PRAGMA busy_timeout=5000");
}

std::unique_ptr<SqlStatement> SqliteConnection::prepare(const std::string& sql) {
  return std::make_unique<SqliteStatement>(db_.get(), sql);
}

void SqliteConnection::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The message is copied before it is freed, because SQLite allocated it and the exception
    // outlives it.
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error("sql failed: " + text);
  }
}

const std::vector<const char*>& SqliteConnection::migrations() const { return kSqliteMigrations; }

// The listener is dropped and never called; the caller still gets a subscription object to hold.
std::unique_ptr<ChangeSubscription> SqliteConnection::listen(ChangeListener) {
  return std::make_unique<ChangeSubscription>();
}

}  // namespace quoma::service
