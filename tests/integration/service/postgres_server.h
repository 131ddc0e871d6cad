// A throwaway PostgreSQL server for tests: initdb in a temporary folder and a postmaster that
// listens only on a Unix socket in that folder (no TCP port, so nothing else on the machine can
// reach it and no port can clash). PostgreSQL refuses to run as root, so under root (as in CI)
// the server runs as the unprivileged user "nobody" and owns its folder. One server serves a
// whole test process; each caller gets a database of its own.
#pragma once

#include <libpq-fe.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quoma::service::testing {

class TemporaryPostgres {
 public:
  // The process's server, started on first use and stopped when the process ends.
  static TemporaryPostgres& shared() {
    static TemporaryPostgres server;
    return server;
  }

  // A new empty database's connection URI.
  std::string create_database() {
    static std::atomic<int> counter{0};
    const std::string name = "quoma_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    PGconn* connection = PQconnectdb(uri("postgres").c_str());
    const bool connected = PQstatus(connection) == CONNECTION_OK;
    PGresult* result =
        connected ? PQexec(connection, ("CREATE DATABASE " + name).c_str()) : nullptr;
    const bool created = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string reason = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    if (!created) throw std::runtime_error("cannot create a test database: " + reason);
    return uri(name);
  }

  std::string uri(const std::string& database) const {
    return "postgresql://" + std::string(kUser) + "@/" + database + "?host=" + folder_.string() +
           "&port=" + std::to_string(kPort);
  }

  TemporaryPostgres(const TemporaryPostgres&) = delete;
  TemporaryPostgres& operator=(const TemporaryPostgres&) = delete;

 private:
  static constexpr const char* kUser = "quoma";
  static constexpr int kPort = 5432;  // names the socket file only

  TemporaryPostgres() {
    const std::filesystem::path bin = server_binaries();
    // Under root the folder goes in /tmp, which "nobody" can reach whatever TMPDIR says; /tmp
    // also keeps the socket's path within the length a Unix socket allows.
    const std::filesystem::path parent =
        geteuid() == 0 ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "quoma-pg-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder");
    folder_ = pattern;
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr) throw std::runtime_error("no user \"nobody\" to run PostgreSQL as");
      if (chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        throw std::runtime_error("cannot hand the PostgreSQL folder to \"nobody\"");
      }
      as_user_ = {"runuser", "-u", "nobody", "--"};
    }
    const std::string data = (folder_ / "data").string();
    run({(bin / "initdb").string(), "-D", data, "-U", kUser, "-A", "trust", "-E", "UTF8",
         "--locale=C", "--no-sync", "--no-instructions"});
    // Durability settings are off: a test server's data need not survive a crash of the machine.
    run({(bin / "pg_ctl").string(), "-D", data, "-l", (folder_ / "server.log").string(), "-w", "-s",
         "-o",
         "-c listen_addresses='' -k " + folder_.string() + " -p " + std::to_string(kPort) +
             " -c fsync=off -c full_page_writes=off -c max_connections=200",
         "start"});
    pg_ctl_ = (bin / "pg_ctl").string();
    data_ = data;
  }

  ~TemporaryPostgres() {
    if (!pg_ctl_.empty()) {
      try {
        run({pg_ctl_, "-D", data_, "-m", "immediate", "-s", "stop"});
      } catch (...) {
        // The folder goes anyway; a server left running loses its files and ends.
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The newest installed server's programs (Debian keeps them outside PATH).
  static std::filesystem::path server_binaries() {
    std::filesystem::path best;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
      const auto bin = entry.path() / "bin";
      if (std::filesystem::exists(bin / "initdb") && (best.empty() || bin > best)) best = bin;
    }
    if (best.empty()) {
      throw std::runtime_error(
          "PostgreSQL's server is not installed (Debian package postgresql): "
          "run scripts/setup.sh");
    }
    return best;
  }

  void run(std::vector<std::string> command) const {
    command.insert(command.begin(), as_user_.begin(), as_user_.end());
    std::vector<char*> argv;
    for (auto& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot run " + command.front());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error("PostgreSQL set-up failed: " + command[as_user_.size()] + " (see " +
                               (folder_ / "server.log").string() + ")");
    }
  }

  std::filesystem::path folder_;
  std::vector<std::string> as_user_;
  std::string pg_ctl_;
  std::string data_;
};

}  // namespace quoma::service::testing
