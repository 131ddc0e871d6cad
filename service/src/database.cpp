#include "database.h"

#include <chrono>
#include <iostream>
#include <stdexcept>

#include "postgres_connection.h"
#include "sqlite_connection.h"

namespace quoma::service {
namespace {

// The feed's rows committed between two refreshes of its statistics. A pull pages the feed by
// sequence number, and PostgreSQL reads a page straight from the feed's sequence index only while
// its statistics know how many rows the workspace holds. With none, or with figures from before a
// burst of writes (a device's first upload, an import), it expects a handful of rows, so it reads
// the whole rest of the workspace and sorts it for every page: a first pull then costs the square
// of the feed's length. Its autovacuum looks at a database about once a minute and refreshes a
// table's statistics only once a tenth of the table has changed. A refresh reads a sample of
// bounded size (tens of milliseconds), so one every few thousand written rows costs pushes little.
constexpr std::int64_t kFeedRowsBetweenStatistics = 5000;

}  // namespace

Statement& Statement::bind(int index, std::nullptr_t) {
  statement_->bind_null(index);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  statement_->bind_integer(index, value);
  return *this;
}

Statement& Statement::bind(int index, const std::string& value) {
  statement_->bind_text(index, value);
  return *this;
}

Statement& Statement::bind(int index, const Blob& value) {
  statement_->bind_blob(index, value.bytes);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
  return value ? bind(index, *value) : bind(index, nullptr);
}

Statement& Statement::reset() {
  statement_->reset();
  return *this;
}

void Statement::run() {
  while (step()) {
  }
}

bool is_postgresql_location(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

Database::Database(const std::string& location) {
  if (is_postgresql_location(location)) {
    connection_ = std::make_unique<PostgresConnection>(location);
    shared_ = true;
  } else {
    connection_ = std::make_unique<SqliteConnection>(location);
  }
  migrate();
}

void Database::committed() {
  feed_rows_since_statistics_ += uncommitted_feed_rows_;
  uncommitted_feed_rows_ = 0;
  if (feed_rows_since_statistics_ < kFeedRowsBetweenStatistics) return;
  feed_rows_since_statistics_ = 0;
  try {
    connection_->refresh_statistics("rows");
  } catch (const std::exception& e) {
    std::cerr << "feed statistics: " << e.what() << std::endl;
  }
}

// Applies the schema changes the database has not had yet, in one transaction, and records each
// in `schema_migrations`. A database that records more changes than this program knows was
// written by a newer version, whose tables this one could damage.
void Database::migrate() {
  const auto& migrations = connection_->migrations();
  Transaction transaction(*this);
  connection_->lock_schema();
  exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
      "applied_at BIGINT NOT NULL)");
  auto current = prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  current.step();
  const std::int64_t applied = current.integer(0);
  const auto known = static_cast<std::int64_t>(migrations.size());
  if (applied > known) {
    throw std::runtime_error("the database has schema version " + std::to_string(applied) +
                             ", newer than this program's " + std::to_string(known) +
                             ": run a newer quoma-service on it");
  }
  for (std::int64_t version = applied + 1; version <= known; ++version) {
    exec(migrations[static_cast<std::size_t>(version - 1)]);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    prepare("INSERT INTO schema_migrations(version, applied_at) VALUES(?, ?)")
        .bind(1, version)
        .bind(2, static_cast<std::int64_t>(now.count()))
        .run();
  }
  transaction.commit();
}

Transaction::Transaction(Database& db) : db_(db) { db_.begin(); }

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
      // A failed rollback leaves the engine to roll back when the connection next writes or
      // closes.
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
  db_.committed();
}

}  // namespace quoma::service
