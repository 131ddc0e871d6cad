// quoma-service: the local account and sync service for development and tests.
#include <sys/resource.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "options.h"
#include "service.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = quoma::service::parse_options(args);
  if (!parsed.options) {
    std::cerr << "quoma-service: " << parsed.error << std::endl;
    return 2;
  }
  if (parsed.options->help) {
    std::cout << quoma::service::usage_text();
    return 0;
  }

  // Every open connection holds a descriptor: take all the system allows this process.
  rlimit files{};
  // If either call fails, the service runs on under the limit it was given.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // SIGINT and SIGTERM are blocked before the service is built, because a thread inherits the mask
  // of the one that creates it. They then stay pending until sigwait takes one, so a stop request
  // that comes during start-up is not lost.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    quoma::service::Service service(*parsed.options);
    if (!service.start()) {
      std::cerr << "quoma-service: " << service.error() << std::endl;
      return 1;
    }
    // std::endl flushes, so a program reading this output through a pipe sees the line at once.
    std::cout << "LISTENING " << service.url() << " " << service.objects_url() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    service.stop();
  } catch (const std::exception& e) {
    std::cerr << "quoma-service: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
