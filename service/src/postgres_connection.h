// The shared engine: a PostgreSQL database that several instances of the service use at once,
// reached through libpq with the location as its connection URI. A password never belongs in the
// URI given on the command line (other users of the machine see it there): libpq takes it from
// PGPASSWORD or a password file (PGPASSFILE, ~/.pgpass), and no message of this engine repeats
// the location.
//
// Instances tell each other about committed changes and ended sessions with LISTEN/NOTIFY on one
// channel; a notification carries the scope and sequence number ("changed SCOPE SEQ") or the
// session's token digest ("ended DIGEST"), never the data.
#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <string>

#include "database.h"

namespace quoma::service {

inline constexpr const char* kChangeChannel = "quoma_changes";

class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(std::string location);

  std::unique_ptr<SqlStatement> prepare(const std::string& sql) override;
  void exec(const std::string& sql) override;
  void begin() override;
  void lock_schema() override;
  const std::vector<const char*>& migrations() const override;
  void announce_change(const std::string& scope, std::int64_t seq) override;
  void announce_session_end(const std::string& session_key) override;
  std::unique_ptr<ChangeSubscription> listen(ChangeListener listener) override;
  void refresh_statistics(const std::string& table) override;

  // The live connection, connected again first when it was lost outside a transaction.
  PGconn* connection();

 private:
  struct Closer {
    void operator()(PGconn* connection) const { PQfinish(connection); }
  };
  void connected();
  void notify(const std::string& payload);

  std::string location_;
  std::unique_ptr<PGconn, Closer> connection_;
  bool in_transaction_ = false;
  // The server process of this connection: notifications it sent are this instance's own.
  std::shared_ptr<std::atomic<int>> backend_pid_ = std::make_shared<std::atomic<int>>(0);
};

// Opens a libpq connection to `location`; throws std::runtime_error with libpq's reason.
PGconn* connect_postgres(const std::string& location);

}  // namespace quoma::service
