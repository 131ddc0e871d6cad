/*
 * Runs the service's SQL on PostgreSQL through libpq and passes notices between instances.
 * Statements ask PostgresConnection for its connection when they run, so a link known to be lost
 * is restored on the next use, or reported by an exception if a transaction was open.
 * Announcements go out on that main connection, while PostgresListener waits on a second one in
 * its own thread and calls the listener there. Both sides share one atomic, the main connection's
 * server process id, by which the listener drops this instance's own notices.
 */
#include "postgres_connection.h"

#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "schema_migrations.h"

namespace quoma::service {
namespace {

// Type numbers of PostgreSQL's built-in types. integer() picks the width of a binary number by
// them, and run() marks bound bytes with kByteaOid.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
// Any fixed number: every instance takes this advisory lock while it changes the schema.
constexpr std::int64_t kSchemaLockKey = 0x71756f6d61;

struct ResultClear {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

// Accepts null and gives an empty text for it. libpq ends its messages with a newline, which would
// break up the exception texts built from them.
std::string trimmed(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

Result checked(PGresult* raw, PGconn* connection) {
  // Takes ownership before anything can throw, so the result is freed on the error path as well.
  Result result(raw);
  // libpq returns no result at all when it runs out of memory or cannot send the command. That
  // counts as a fatal error, and the reason then has to come from the connection.
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const std::string reason =
        result ? trimmed(PQresultErrorMessage(result.get())) : trimmed(PQerrorMessage(connection));
    throw std::runtime_error("sql failed: " + reason);
  }
  return result;
}

// The statement with libpq's numbered placeholders ($1, $2, ...) for its "?"s; quoted texts and
// names are left as they are.
std::string numbered_placeholders(const std::string& sql) {
  // "a = ? AND b = '?'" becomes "a = $1 AND b = '?'". Only the two quote marks are recognised, so
  // an operator written with "?" must not appear in statements.
  std::string out;
  out.reserve(sql.size() + 16);
  int number = 0;
  char quote = 0;
  for (const char c : sql) {
    if (quote != 0) {
      // A doubled quote inside a text, as in 'it''s', closes and at once reopens it, so the
      // characters come out unchanged and the state is right afterwards.
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += '$' + std::to_string(++number);
    } else {
      out += c;
    }
  }
  return out;
}

// The trailing space belongs to the word: the announcing methods append the rest directly, and
// parse_notice cuts off exactly this length.
constexpr std::string_view kChangedWord = "changed ";
constexpr std::string_view kEndedWord = "ended ";

// A notice as another instance sent it; nothing for a payload this version does not know.
std::optional<InstanceNotice> parse_notice(std::string_view payload) {
  if (payload.substr(0, kEndedWord.size()) == kEndedWord) {
    return InstanceNotice{InstanceNotice::Kind::kSessionEnded,
                          std::string(payload.substr(kEndedWord.size())), 0};
  }
  if (payload.substr(0, kChangedWord.size()) != kChangedWord) return std::nullopt;
  payload.remove_prefix(kChangedWord.size());
  // Splits at the last space, so a scope may itself contain spaces: "changed a b 42" gives scope
  // "a b" and sequence number 42.
  const auto space = payload.rfind(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::int64_t seq = 0;
  const auto [end, ec] =
      std::from_chars(payload.data() + space + 1, payload.data() + payload.size(), seq);
  // Refuses a missing number, an overflowing one and anything after the digits.
  if (ec != std::errc() || end != payload.data() + payload.size()) return std::nullopt;
  return InstanceNotice{InstanceNotice::Kind::kChanged, std::string(payload.substr(0, space)), seq};
}

// A statement sends nothing until the first step(), which runs it with the values bound so far;
// later steps only move through the rows already fetched. It keeps a reference to its connection
// and must not outlive it.
class PostgresStatement : public SqlStatement {
 public:
  PostgresStatement(PostgresConnection& connection, const std::string& sql)
      : connection_(connection), sql_(numbered_placeholders(sql)) {}

  void bind_null(int index) override { parameter(index) = {std::nullopt, false}; }
  void bind_integer(int index, std::int64_t value) override {
    parameter(index) = {std::to_string(value), false};
  }
  void bind_text(int index, const std::string& value) override {
    parameter(index) = {value, false};
  }
  void bind_blob(int index, const std::string& bytes) override { parameter(index) = {bytes, true}; }

  // Also forgets the bound values, so every parameter has to be bound again before the next
  // step().
  void reset() override {
    result_.reset();
    row_ = -1;
    parameters_.clear();
  }

  bool step() override {
    if (!result_) run();
    // The row starts at -1, so the first call moves to row 0. A command that returns no rows has a
    // count of 0 and gives false at once, though it has been executed.
    return ++row_ < PQntuples(result_.get());
  }

  bool is_null(int column) const override { return PQgetisnull(result_.get(), row_, column) != 0; }

  // Results come in binary form: numbers in network byte order, texts and bytes as they are.
  std::int64_t integer(int column) const override {
    const std::string_view bytes = raw(column);
    // Comes before the look at the type, so a NULL gives 0 whatever the column's type is.
    if (is_null(column)) return 0;  // as in SQLite
    const auto big_endian = [&](std::size_t size) {
      if (bytes.size() != size) throw std::runtime_error("malformed number from the database");
      std::uint64_t value = 0;
      // Shifts in one byte at a time, highest first: the bytes 01 02 give 1 * 256 + 2 = 258.
      for (const char byte : bytes) value = (value << 8) | static_cast<unsigned char>(byte);
      return value;
    };
    switch (PQftype(result_.get(), column)) {
      case kBoolOid:
        return big_endian(1) != 0 ? 1 : 0;
      case kInt2Oid:
        // Casting to the type of the same width restores the sign: FF FF is read as 65535 and
        // becomes -1. Without the narrow cast, negative numbers would come out as large positive
        // ones.
        return static_cast<std::int16_t>(big_endian(2));
      case kInt4Oid:
        return static_cast<std::int32_t>(big_endian(4));
      case kInt8Oid:
        return static_cast<std::int64_t>(big_endian(8));
      default:
        // PostgreSQL's numeric also ends here, which is what sum() over a bigint column returns;
        // such a query needs a cast to bigint.
        throw std::runtime_error("not a whole number from the database");
    }
  }

  // The view points into the result, so it is valid only until reset() or the end of the
  // statement. NULL gives an empty view; is_null tells the two apart.
  std::string_view text_view(int column) const override { return raw(column); }

 private:
  struct Parameter {
    std::optional<std::string> value;
    bool binary = false;
  };

  Parameter& parameter(int index) {
    if (index < 1) throw std::runtime_error("bind index must start at 1");
    // Grows the list as needed, so values can be bound in any order. A position that was skipped
    // holds no value and is sent as NULL.
    if (parameters_.size() < static_cast<std::size_t>(index)) parameters_.resize(index);
    return parameters_[static_cast<std::size_t>(index - 1)];
  }

  std::string_view raw(int column) const {
    return std::string_view(PQgetvalue(result_.get(), row_, column),
                            static_cast<std::size_t>(PQgetlength(result_.get(), row_, column)));
  }

  void run() {
    const std::size_t count = parameters_.size();
    std::vector<const char*> values(count);
    std::vector<int> lengths(count);
    std::vector<int> formats(count);
    std::vector<Oid> types(count);
    for (std::size_t i = 0; i < count; ++i) {
      const Parameter& p = parameters_[i];
      // These pointers borrow from parameters_, which stays unchanged during the call. A null
      // pointer is libpq's form of SQL NULL.
      values[i] = p.value ? p.value->data() : nullptr;
      lengths[i] = p.value ? static_cast<int>(p.value->size()) : 0;
      formats[i] = p.binary ? 1 : 0;
      types[i] = p.binary ? kByteaOid : 0;  // 0: the server infers the type from its use
    }
    PGconn* connection = connection_.connection();
    // The final 1 asks for results in binary form, which integer() depends on.
    result_ = checked(PQexecParams(connection, sql_.c_str(), static_cast<int>(count), types.data(),
                                   values.data(), lengths.data(), formats.data(), 1),
                      connection);
    row_ = -1;
  }

  PostgresConnection& connection_;
  std::string sql_;
  std::vector<Parameter> parameters_;
  Result result_;
  int row_ = -1;
};

// Waits for the other instances' notifications on a connection of its own.
class PostgresListener : public ChangeSubscription {
 public:
  PostgresListener(std::string location, std::shared_ptr<std::atomic<int>> own_pid,
                   ChangeListener listener)
      : location_(std::move(location)),
        own_pid_(std::move(own_pid)),
        listener_(std::move(listener)) {
    // The pipe lets the destructor wake the thread out of a poll that has no timeout.
    if (pipe(wake_) != 0) throw std::runtime_error("cannot make the listener's pipe");
    // Connecting and subscribing happen in the caller's thread, so a failure here reaches whoever
    // called listen().
    connection_.reset(connect_postgres(location_));
    subscribe();
    // Started last, because loop() uses the pipe, the connection and the listener at once.
    thread_ = std::thread([this] { loop(); });
  }

  ~PostgresListener() override {
    const char stop = 1;
    [[maybe_unused]] const auto written = write(wake_[1], &stop, 1);
    // Waits for a listener call in progress, then the pipe can be closed and the connection freed.
    // The object must therefore not be destroyed from within its own listener, as a thread cannot
    // join itself.
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
  }

 private:
  struct Closer {
    void operator()(PGconn* connection) const { PQfinish(connection); }
  };

  void subscribe() {
    checked(PQexec(connection_.get(), (std::string("LISTEN ") + kChangeChannel).c_str()),
            connection_.get());
  }

  // True when the stop was asked for while waiting.
  bool wait(int fd, int timeout_ms) {
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
    // With a negative fd only the pipe is watched, which makes this a pause that a stop can cut
    // short. After a timeout or an interrupted poll no stop is seen, and loop() simply goes round
    // again.
    poll(fds, fd >= 0 ? 2 : 1, timeout_ms);
    return (fds[0].revents & POLLIN) != 0;
  }

  void loop() {
    for (;;) {
      if (PQstatus(connection_.get()) != CONNECTION_OK) {
        // Changes announced while the connection was down are not heard; devices still find
        // them on their next pull.
        if (wait(-1, 1000)) return;
        PQreset(connection_.get());
        if (PQstatus(connection_.get()) == CONNECTION_OK) {
          try {
            // LISTEN belongs to the server session, so a connection that was opened again has to
            // subscribe again.
            subscribe();
          } catch (const std::exception& e) {
            std::cerr << "change listener: " << e.what() << std::endl;
          }
        }
        continue;
      }
      if (wait(PQsocket(connection_.get()), -1)) return;
      // The return value is not needed: a broken link shows in PQstatus at the top of the next
      // round.
      PQconsumeInput(connection_.get());
      // One read can bring several notices, so the queue is emptied before waiting again.
      while (PGnotify* notice = PQnotifies(connection_.get())) {
        // Loaded for each notice because the main connection gets a new process id when it
        // reconnects.
        if (notice->be_pid != own_pid_->load()) deliver(notice->extra);
        PQfreemem(notice);
      }
    }
  }

  void deliver(const std::string& payload) {
    const auto notice = parse_notice(payload);
    if (!notice) return;
    // An exception that left the thread's function would end the whole process.
    try {
      listener_(*notice);
    } catch (const std::exception& e) {
      std::cerr << "change listener: " << e.what() << std::endl;
    }
  }

  std::string location_;
  std::shared_ptr<std::atomic<int>> own_pid_;
  ChangeListener listener_;
  std::unique_ptr<PGconn, Closer> connection_;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace

PGconn* connect_postgres(const std::string& location) {
  PGconn* connection = PQconnectdb(location.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    // The message lives inside the connection object, so it is copied before PQfinish. libpq hands
    // back an object even when connecting fails, and it has to be freed here.
    const std::string reason = trimmed(PQerrorMessage(connection));
    PQfinish(connection);
    throw std::runtime_error("cannot connect to the PostgreSQL database: " + reason);
  }
  return connection;
}

PostgresConnection::PostgresConnection(std::string location) : location_(std::move(location)) {
  connection_.reset(connect_postgres(location_));
  connected();
}

// Has to run after every connect and reset, since a new session has another process id and default
// settings.
void PostgresConnection::connected() {
  backend_pid_->store(PQbackendPID(connection_.get()));
  // Notices such as "relation already exists, skipping" say nothing to whoever runs the service.
  checked(PQexec(connection_.get(), "SET client_min_messages = warning"), connection_.get());
}

PGconn* PostgresConnection::connection() {
  // PQstatus reports what libpq already knows and does not probe the server. The statement that
  // runs into a lost link fails itself; the call after it arrives here and reconnects.
  if (PQstatus(connection_.get()) == CONNECTION_OK) return connection_.get();
  if (in_transaction_) {
    // What the transaction wrote is gone with the connection; it must not go on in autocommit.
    in_transaction_ = false;
    throw std::runtime_error("the connection to the database was lost during a transaction");
  }
  PQreset(connection_.get());
  if (PQstatus(connection_.get()) != CONNECTION_OK) {
    throw std::runtime_error("cannot reach the PostgreSQL database: " +
                             trimmed(PQerrorMessage(connection_.get())));
  }
  connected();
  return connection_.get();
}

std::unique_ptr<SqlStatement> PostgresConnection::prepare(const std::string& sql) {
  return std::make_unique<PostgresStatement>(*this, sql);
}

void PostgresConnection::exec(const std::string& sql) {
  const bool ends_transaction = sql == "COMMIT" || sql == "ROLLBACK";
  PGconn* live = connection();
  // Cleared before the command runs, because a COMMIT that fails ends the transaction too, but
  // after connection(), so that a link lost inside the transaction is still reported. The
  // comparison above is exact: "commit" or "COMMIT;" would leave the flag set.
  if (ends_transaction) in_transaction_ = false;
  checked(PQexec(live, sql.c_str()), live);
}

void PostgresConnection::begin() {
  exec("BEGIN");
  // Set only once BEGIN has succeeded.
  in_transaction_ = true;
}

void PostgresConnection::lock_schema() {
  // This kind of lock is held until the transaction ends, so begin() has to come first; outside a
  // transaction it would be released as soon as the statement finished.
  auto lock = prepare("SELECT pg_advisory_xact_lock(?)");
  lock->bind_integer(1, kSchemaLockKey);
  lock->step();
}

const std::vector<const char*>& PostgresConnection::migrations() const {
  return kPostgresMigrations;
}

void PostgresConnection::announce_change(const std::string& scope, std::int64_t seq) {
  // The number goes last because parse_notice splits at the last space.
  notify(std::string(kChangedWord) + scope + " " + std::to_string(seq));
}

void PostgresConnection::announce_session_end(const std::string& session_key) {
  notify(std::string(kEndedWord) + session_key);
}

// Sent when the current transaction commits, or at once outside one.
void PostgresConnection::notify(const std::string& payload) {
  // The function is used because the NOTIFY command takes no bound parameters.
  auto notice = prepare("SELECT pg_notify(?, ?)");
  notice->bind_text(1, kChangeChannel);
  notice->bind_text(2, payload);
  notice->step();
}

// SKIP_LOCKED: while a vacuum or another instance's refresh holds the table, this one is left out
// (the server warns) rather than holding this instance's requests until they end.
void PostgresConnection::refresh_statistics(const std::string& table) {
  // A table name cannot be bound as a parameter, so it is joined into the statement as it stands.
  exec("ANALYZE (SKIP_LOCKED) " + table);
}

std::unique_ptr<ChangeSubscription> PostgresConnection::listen(ChangeListener listener) {
  // The listener shares ownership of the process id, so the number stays readable even if this
  // connection object goes first.
  return std::make_unique<PostgresListener>(location_, backend_pid_, std::move(listener));
}

}  // namespace quoma::service
