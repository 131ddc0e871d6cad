// Starts the real quoma-service on free loopback ports with a database of its own and gives
// tests a small scripted HTTP client for it.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "field_merge.h"
#include "postgres_server.h"

namespace quoma::service::testing {

// A service may answer a request and close the connection before it has read the whole body (a
// refused push, an instance killed mid-request); the client's next write then meets a closed
// socket, which must fail that call, not end the test program with SIGPIPE.
inline const bool kBrokenPipesFailCalls = [] {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}();

// Keys every instance on one shared database must agree on.
inline std::vector<std::string> shared_key_environment() {
  return {"QUOMA_SIGN_IN_CODE_KEY=test-sign-in-code-key-shared-by-instances",
          "QUOMA_OBJECT_URL_KEY=test-object-url-key-shared-by-the-instances"};
}

// The suites run on the embedded SQLite database unless QUOMA_TEST_DATABASE=postgresql, which
// gives every service a new database on the process's throwaway PostgreSQL server.
inline bool testing_on_postgresql() {
  const char* engine = std::getenv("QUOMA_TEST_DATABASE");
  return engine != nullptr && std::string(engine) == "postgresql";
}

class ServiceProcess {
 public:
  // `environment` holds NAME=VALUE entries the service gets besides this process's own.
  explicit ServiceProcess(std::vector<std::string> extra = {},
                          std::vector<std::string> environment = {}) {
    std::vector<std::string> args = {QUOMA_SERVICE_BINARY, "--port", "0",
                                     "--objects-port",     "0",      "--test-control"};
    // A suite that names its own database keeps it.
    if (std::find(extra.begin(), extra.end(), "--db") == extra.end()) {
      args.push_back("--db");
      if (testing_on_postgresql()) {
        args.push_back(TemporaryPostgres::shared().create_database());
        for (auto& entry : shared_key_environment()) environment.push_back(entry);
      } else {
        args.push_back(":memory:");
      }
    }
    args.insert(args.end(), extra.begin(), extra.end());
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) throw std::runtime_error("cannot start the service");
    output_.reset(fdopen(out[0], "r"));
    char line[512];
    while (std::fgets(line, sizeof line, output_.get())) {
      const std::string text(line);
      if (text.rfind("LISTENING ", 0) == 0) {
        const auto space = text.find(' ', 10);
        url_ = text.substr(10, space - 10);
        objects_url_ = text.substr(space + 1, text.find_first_of("\r\n") - space - 1);
        return;
      }
    }
    throw std::runtime_error("the service did not start");
  }

  ~ServiceProcess() { stop(); }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  // The next line of the service's output that starts with `prefix`, without its line end; empty
  // when the output ends first.
  std::string next_output_line(const std::string& prefix) {
    char line[1024];
    while (std::fgets(line, sizeof line, output_.get())) {
      const std::string text(line);
      if (text.rfind(prefix, 0) == 0) return text.substr(0, text.find_first_of("\r\n"));
    }
    return {};
  }

  const std::string& url() const { return url_; }
  const std::string& objects_url() const { return objects_url_; }

 private:
  struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
  };
  pid_t pid_ = 0;
  std::unique_ptr<FILE, FileCloser> output_;
  std::string url_;
  std::string objects_url_;
};

struct Answer {
  int status = 0;  // 0: no answer (connection failed or dropped)
  std::string body;
  httplib::Headers headers;
  Json json() const { return Json::parse(body, nullptr, false); }
};

inline std::unique_ptr<httplib::Client> client_for(const std::string& origin) {
  auto client = std::make_unique<httplib::Client>(origin);
  client->enable_server_certificate_verification(false);
  client->set_read_timeout(10);
  return client;
}

// One HTTP call against an absolute URL (origin + path + query).
inline Answer call(const std::string& method, const std::string& url, const std::string& body = "",
                   httplib::Headers headers = {}, const std::string& type = "application/json") {
  const auto path_start = url.find('/', url.find("://") + 3);
  auto client = client_for(url.substr(0, path_start));
  const std::string path = url.substr(path_start);
  httplib::Result result = method == "GET"      ? client->Get(path, headers)
                           : method == "DELETE" ? client->Delete(path, headers, body, type)
                           : method == "PUT"    ? client->Put(path, headers, body, type)
                           : method == "PATCH"  ? client->Patch(path, headers, body, type)
                                                : client->Post(path, headers, body, type);
  if (!result) return {};
  return {result->status, result->body, result->headers};
}

}  // namespace quoma::service::testing
