// A stand-in for the program around the single-instance layer.
//   single_instance_peer <folder> <log> <handler-ms> [args...]
// The running instance appends "primary <pid>" to <log> and, for each second start it receives,
// "begin <message>", then sleeps <handler-ms>, then appends "end". It runs until SIGTERM. A later
// process hands its arguments over and exits 0.
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "src/framework/plugins/single_instance.hpp"

using quoma::framework::SecondStart;
using quoma::framework::SingleInstance;

namespace {

void append(const std::string& log, const std::string& line) {
  std::ofstream out(log, std::ios::app);
  out << line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string folder = argv[1];
  const std::string log = argv[2];
  const int handler_ms = std::stoi(argv[3]);
  SecondStart own{{argv[0]}, {}};
  for (int i = 4; i < argc; ++i) own.args.emplace_back(argv[i]);
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd)) != nullptr) own.cwd = cwd;

  SingleInstance::Options options;
  options.folder = folder;
  auto claim = SingleInstance::claim(options, own);
  if (std::holds_alternative<SingleInstance::HandedOver>(claim)) return 0;
  if (auto* failure = std::get_if<SingleInstance::Failure>(&claim)) {
    std::cerr << failure->message << '\n';
    return 3;
  }
  auto& primary = std::get<std::unique_ptr<SingleInstance>>(claim);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  primary->serve([&](SecondStart start) {
    append(log, "begin " + quoma::framework::encode_second_start(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(handler_ms));
    append(log, "end");
  });
  g_unix_signal_add(
      SIGTERM,
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  append(log, "primary " + std::to_string(getpid()));
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}
