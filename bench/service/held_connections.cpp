// A normal client's one-row push while the service is held by 1,000 idle connections, 100
// slowloris connections (headers sent a byte at a time, never finished) and 200 open change
// streams, against the same push on an idle service. Connections the service closes (its idle
// and header deadlines) are opened again at once, so the load holds for the whole run.
// Prints p50 and p99 of both and the p99 ratio (target: within 5x).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "bench_support.h"

using namespace quoma::service;
using namespace quoma::service::bench;

namespace {

constexpr int kIdle = 1000;
constexpr int kSlowloris = 100;
constexpr int kStreams = 200;
constexpr int kRounds = 500;

int port_of(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

int open_socket(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Held {
  int fd = -1;
  enum Kind { kIdleKind, kSlowKind, kStreamKind } kind = kIdleKind;
  std::string opening;  // sent once on connecting
};

// Holds every connection until `stop`: reads what the service sends, reopens what it closes,
// sends the slowloris connections one more header byte every second.
void hold(int port, std::vector<Held>& held, std::atomic<bool>& stop, std::atomic<int>& reopened) {
  const auto connect_one = [port](Held& h) {
    h.fd = open_socket(port);
    if (h.fd >= 0 && !h.opening.empty()) {
      (void)!::send(h.fd, h.opening.data(), h.opening.size(), MSG_NOSIGNAL);
    }
  };
  for (auto& h : held) connect_one(h);
  auto last_drip = std::chrono::steady_clock::now();
  while (!stop) {
    std::vector<pollfd> fds;
    for (const auto& h : held) fds.push_back({h.fd, POLLIN, 0});
    poll(fds.data(), fds.size(), 100);
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (held[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      if (::recv(held[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0 &&
          held[i].kind == Held::kStreamKind) {
        continue;
      }
      // An answer to an idle or slow connection is the service refusing it: open it again.
      close(held[i].fd);
      connect_one(held[i]);
      ++reopened;
    }
    if (std::chrono::steady_clock::now() - last_drip > std::chrono::seconds(1)) {
      last_drip = std::chrono::steady_clock::now();
      for (const auto& h : held) {
        if (h.kind == Held::kSlowKind && h.fd >= 0) (void)!::send(h.fd, "a", 1, MSG_NOSIGNAL);
      }
    }
  }
  for (auto& h : held) close(h.fd);
}

struct Timings {
  double p50 = 0;
  double p99 = 0;
  int errors = 0;
};

Timings push_rounds(const std::string& url, const BenchSession& session) {
  httplib::Client client(url);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  std::vector<double> ms;
  Timings timings;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const auto answer = client.Post("/v1/sync/push?protocol=2&build=b", session.headers,
                                    push_body("row1", round), "application/json");
    ms.push_back(ms_since(start));
    if (!answer || answer->status != 200) ++timings.errors;
  }
  timings.p50 = percentile(ms, 0.5);
  timings.p99 = percentile(ms, 0.99);
  return timings;
}

}  // namespace

int main() {
  Service service(bench_options());
  if (!service.start()) {
    std::printf("cannot start the service: %s\n", service.error().c_str());
    return 1;
  }
  const BenchSession client = bench_session(service.url(), "client@bench.local");
  const Timings idle = push_rounds(service.url(), client);

  std::vector<Held> held;
  for (int i = 0; i < kIdle; ++i) held.push_back({-1, Held::kIdleKind, ""});
  for (int i = 0; i < kSlowloris; ++i) {
    held.push_back({-1, Held::kSlowKind, "GET /auth/session HTTP/1.1\r\nHost: 127.0.0.1\r\nX-"});
  }
  // Streams of 25 sessions, 8 each: as many as a session may hold.
  for (int i = 0; i < kStreams; ++i) {
    if (i % 8 == 0) {
      const BenchSession streamer =
          bench_session(service.url(), "streams" + std::to_string(i / 8) + "@bench.local");
      held.push_back({-1, Held::kStreamKind,
                      "GET /v1/sync/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: "
                      "QuomaSession " +
                          streamer.token + "\r\n\r\n"});
    } else {
      held.push_back(held.back());
    }
  }
  std::atomic<bool> stop{false};
  std::atomic<int> reopened{0};
  std::thread holder(hold, port_of(service.url()), std::ref(held), std::ref(stop),
                     std::ref(reopened));
  // Waits until the service holds them all.
  const auto wait_start = std::chrono::steady_clock::now();
  httplib::Client probe(service.url());
  while (ms_since(wait_start) < 30000) {
    const auto streams = probe.Get("/__test/streams?email=streams0@bench.local");
    if (streams && Json::parse(streams->body)["streams"] == 8) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const Timings loaded = push_rounds(service.url(), client);
  stop = true;
  holder.join();
  service.stop();

  std::printf(
      "held: %d idle, %d slowloris, %d change streams (%d reopened after the service "
      "closed them)\n",
      kIdle, kSlowloris, kStreams, reopened.load());
  std::printf("one-row push on an idle service: p50 %.2f ms, p99 %.2f ms, %d errors\n", idle.p50,
              idle.p99, idle.errors);
  std::printf("one-row push while held:        p50 %.2f ms, p99 %.2f ms, %d errors\n", loaded.p50,
              loaded.p99, loaded.errors);
  std::printf("p99 ratio held / idle: %.2f (target <= 5)\n", loaded.p99 / idle.p99);
  return 0;
}
