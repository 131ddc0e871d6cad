// The service's storage: one interface over two SQL engines. An embedded SQLite file (or
// ":memory:") serves one machine; a PostgreSQL database ("postgresql://..." or "postgres://...",
// libpq's connection URI) is shared by several instances of the service behind a balancer.
//
// Every statement is written once, in the SQL both engines speak, with "?" for each value; the
// values are always bound, never spliced into the text. The connection is shared by all request
// threads of one instance, so callers hold `lock()` around each unit of work (one request's reads
// and writes, one transaction).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoma::service {

struct Blob {
  std::string bytes;
};

// One engine's prepared statement.
class SqlStatement {
 public:
  virtual ~SqlStatement() = default;
  virtual void bind_null(int index) = 0;
  virtual void bind_integer(int index, std::int64_t value) = 0;
  virtual void bind_text(int index, const std::string& value) = 0;
  virtual void bind_blob(int index, const std::string& bytes) = 0;
  virtual void reset() = 0;
  virtual bool step() = 0;
  virtual bool is_null(int column) const = 0;
  virtual std::int64_t integer(int column) const = 0;
  virtual std::string_view text_view(int column) const = 0;
};

// Stops listening when destroyed.
class ChangeSubscription {
 public:
  virtual ~ChangeSubscription() = default;
};

// What another instance on the database told this one: a change it committed (the scope and
// the feed's sequence number after it), or a session it ended (the session's token digest).
struct InstanceNotice {
  enum class Kind { kChanged, kSessionEnded };
  Kind kind = Kind::kChanged;
  std::string subject;
  std::int64_t seq = 0;
};

using ChangeListener = std::function<void(const InstanceNotice& notice)>;

// One engine's connection.
class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual std::unique_ptr<SqlStatement> prepare(const std::string& sql) = 0;
  // Runs statements that take no values (several may be separated by ";").
  virtual void exec(const std::string& sql) = 0;
  virtual void begin() = 0;
  // Serialises schema changes of every process using the database; inside a transaction.
  virtual void lock_schema() = 0;
  // The numbered schema changes of this engine, oldest first.
  virtual const std::vector<const char*>& migrations() const = 0;
  // Tells the other instances on the database, when the current transaction commits, that the
  // scope's feed moved to `seq`.
  virtual void announce_change(const std::string& scope, std::int64_t seq) = 0;
  // Tells the other instances that the session with this token digest ended, so that they close
  // the change streams it holds on them.
  virtual void announce_session_end(const std::string& session_key) = 0;
  // Calls `listener` for every notice another instance sends, until the subscription ends.
  virtual std::unique_ptr<ChangeSubscription> listen(ChangeListener listener) = 0;
  // Brings the planner's statistics of `table` (a name from the schema, never outside input) up
  // to date, outside a transaction, without waiting for anyone else's maintenance of the table.
  virtual void refresh_statistics(const std::string& table) = 0;
};

class Statement {
 public:
  explicit Statement(std::unique_ptr<SqlStatement> statement) : statement_(std::move(statement)) {}

  Statement& bind(int index, std::nullptr_t);
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, const std::string& value);
  Statement& bind(int index, const Blob& value);
  // Binds the text, or NULL when there is none.
  Statement& bind(int index, const std::optional<std::string>& value);

  // Makes the statement ready to run again with new values.
  Statement& reset();

  // Steps once; true while a row is available.
  bool step() { return statement_->step(); }
  void run();  // steps to completion

  bool is_null(int column) const { return statement_->is_null(column); }
  // A whole number, or a truth value as 0 or 1.
  std::int64_t integer(int column) const { return statement_->integer(column); }
  std::string text(int column) const { return std::string(text_view(column)); }
  // The column's text (or bytes) without a copy; valid until the next step.
  std::string_view text_view(int column) const { return statement_->text_view(column); }

 private:
  std::unique_ptr<SqlStatement> statement_;
};

// True for a location that names a PostgreSQL database rather than a SQLite file.
bool is_postgresql_location(const std::string& location);

class Database {
 public:
  // Opens the database at `location` and brings its schema up to date; throws
  // std::runtime_error when it cannot be opened or was written by a newer version.
  explicit Database(const std::string& location);

  std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }

  Statement prepare(const std::string& sql) { return Statement(connection_->prepare(sql)); }
  void exec(const std::string& sql) { connection_->exec(sql); }
  void begin() {
    connection_->begin();
    uncommitted_feed_rows_ = 0;
  }
  void announce_change(const std::string& scope, std::int64_t seq) {
    connection_->announce_change(scope, seq);
  }
  void announce_session_end(const std::string& session_key) {
    connection_->announce_session_end(session_key);
  }
  std::unique_ptr<ChangeSubscription> listen(ChangeListener listener) {
    return connection_->listen(std::move(listener));
  }
  bool shared() const { return shared_; }

  // Counts rows of the sync feed that the current transaction wrote (see `committed`).
  void wrote_feed_rows(std::int64_t count) { uncommitted_feed_rows_ += count; }
  // After each commit: once this instance has committed enough feed rows since the last refresh,
  // refreshes the feed's statistics. A failed refresh is logged; the commit stands.
  void committed();

 private:
  void migrate();

  std::unique_ptr<SqlConnection> connection_;
  std::recursive_mutex mutex_;
  bool shared_ = false;  // other instances may use the database at the same time
  std::int64_t uncommitted_feed_rows_ = 0;
  std::int64_t feed_rows_since_statistics_ = 0;
};

// Begins a transaction (a writing one: on SQLite it takes the write lock at once) and rolls it
// back unless `commit()` was called.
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
