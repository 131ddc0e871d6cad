#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/temporary_folder.hpp"

namespace quoma::transfers::testing {

// A certificate authority and a leaf for 127.0.0.1 and localhost, made for this test run with the
// openssl tool in a temporary folder; nothing of it is kept.
class TestCertificates {
 public:
  TestCertificates();
  std::string ca_pem() const;
  std::filesystem::path leaf_pem() const { return folder_ / "leaf.pem"; }
  std::filesystem::path leaf_key() const { return folder_ / "leaf.key"; }

 private:
  quoma::testing::TemporaryFolder folder_{"quoma-certs"};
};

struct SeenRequest {
  std::string method;
  std::string target;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;
  std::vector<std::string> offered_protocols;  // ALPN

  const std::string* header(std::string_view name) const;
  std::size_t count(std::string_view name) const;
};

// One accepted TLS connection, for a responder to answer on.
class Connection {
 public:
  explicit Connection(SSL* ssl, const std::atomic<bool>& stopping)
      : ssl_(ssl), stopping_(stopping) {}
  bool write(std::string_view bytes);
  // Blocks until the peer closes the connection or the server stops.
  void wait_for_close();

 private:
  SSL* ssl_;
  const std::atomic<bool>& stopping_;
};

using Responder = std::function<void(Connection&, const SeenRequest&)>;

// An HTTPS server on 127.0.0.1 that serves one connection at a time with `responder`.
class LoopbackHttpsServer {
 public:
  LoopbackHttpsServer(const TestCertificates& certs, Responder responder);
  ~LoopbackHttpsServer();

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/object") const;
  std::vector<SeenRequest> requests();

 private:
  void serve();
  void handle(int client);

  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  Responder responder_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  std::thread thread_;
};

// A plain-TCP proxy stub that records the target of each CONNECT and either refuses it with 502
// or, when tunnelling, opens the tunnel to the loopback port asked for and relays both ways.
class ConnectStub {
 public:
  explicit ConnectStub(bool tunnel = false);
  ~ConnectStub();
  std::string url() const;
  std::vector<std::string> targets();

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::string> targets_;
  std::thread thread_;
};

// A whole response: status line, headers and body, with Content-Length from the body.
std::string response(int status, std::string_view body = "", std::string_view extra_headers = "");

}  // namespace quoma::transfers::testing
