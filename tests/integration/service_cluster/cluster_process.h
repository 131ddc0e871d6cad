// Runs scripts/service-cluster.sh: a throwaway PostgreSQL server, instances of quoma-service on
// one database of it and HAProxy in front. The cluster lives while this object does; the script
// stops all of it when its standard input closes, which also happens when this process dies.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quoma::service::testing {

struct ClusterInstance {
  std::string name;  // the value of the balancer's quoma_instance cookie that pins a client to it
  pid_t pid = 0;
  std::string url;
  std::string objects_url;
};

class ClusterProcess {
 public:
  // `service_options` go to every instance.
  ClusterProcess(const std::string& script, const std::string& service_binary, int instances,
                 std::vector<std::string> service_options) {
    std::vector<std::string> args = {"bash", script, "--instances", std::to_string(instances),
                                     "--"};
    args.insert(args.end(), service_options.begin(), service_options.end());
    std::vector<std::string> environment = {"QUOMA_SERVICE_BINARY=" + service_binary};
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int rc = posix_spawnp(&pid_, "bash", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    if (rc != 0) throw std::runtime_error("cannot run the cluster script");
    output_.reset(fdopen(out[0], "r"));
    char line[1024];
    while (std::fgets(line, sizeof line, output_.get())) {
      std::istringstream words(line);
      std::string kind;
      words >> kind;
      if (kind == "INSTANCE") {
        ClusterInstance instance;
        words >> instance.name >> instance.pid >> instance.url >> instance.objects_url;
        instances_.push_back(instance);
      } else if (kind == "CLUSTER") {
        words >> url_ >> objects_url_;
        return;
      }
    }
    stop();
    throw std::runtime_error("the cluster did not start (the script's errors are above)");
  }

  ~ClusterProcess() { stop(); }
  ClusterProcess(const ClusterProcess&) = delete;
  ClusterProcess& operator=(const ClusterProcess&) = delete;

  // The balancer's origins.
  const std::string& url() const { return url_; }
  const std::string& objects_url() const { return objects_url_; }
  const std::vector<ClusterInstance>& instances() const { return instances_; }

  // SIGKILL, whatever the instance is doing.
  void kill_instance(std::size_t index) const { kill(instances_.at(index).pid, SIGKILL); }

 private:
  void stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
  };
  pid_t pid_ = 0;
  int input_ = -1;
  std::unique_ptr<FILE, FileCloser> output_;
  std::vector<ClusterInstance> instances_;
  std::string url_;
  std::string objects_url_;
};

}  // namespace quoma::service::testing
