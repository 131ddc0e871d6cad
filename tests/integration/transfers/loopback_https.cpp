/*
 * Gives the transfer tests their peers on loopback: a throwaway certificate authority, an HTTPS
 * server and a CONNECT proxy. Server and proxy each run one thread that waits for clients in short
 * polls, so that it notices the stop flag set by the destructor and can be joined before the
 * listener is closed. Both record what they were asked under a mutex before they answer, so a test
 * can read the record as soon as its call returns. Connections are handled one after another, so a
 * responder that blocks holds up the next client.
 */
#include "tests/integration/transfers/loopback_https.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quoma::transfers::testing {
namespace {

// The tool's output is discarded, so the exception carries the whole command to show which step
// failed.
void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

// The port stays 0 in the bind, which lets the kernel pick a free one; getsockname then reads it
// back. Test programs running side by side therefore do not compete for a fixed port.
std::pair<int, std::uint16_t> listen_on_loopback() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  return {fd, ntohs(address.sin_port)};
}

// Waits up to 100 ms for a connection; -1 when none came.
int accept_briefly(int listener) {
  pollfd waiting{listener, POLLIN, 0};
  // A timeout and a poll error both give -1, after which the callers check their stop flag and try
  // again.
  if (::poll(&waiting, 1, 100) <= 0) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// ALPN callback that picks http/1.1 and notes the protocols the client offered. The list to fill
// comes from the app data that handle() sets on the connection.
int select_http11(SSL* ssl, const unsigned char** out, unsigned char* out_length,
                  const unsigned char* in, unsigned int in_length, void*) {
  auto* seen = static_cast<std::vector<std::string>*>(SSL_get_app_data(ssl));
  // The offer is a row of names, each after a length byte. For 2 "h2" 8 "http/1.1", i goes 0, 3,
  // 12 and the loop ends. It does not stop at a match, so later names are recorded too.
  for (unsigned int i = 0; i < in_length; i += 1 + in[i]) {
    seen->emplace_back(reinterpret_cast<const char*>(in + i + 1), in[i]);
    if (seen->back() == "http/1.1") {
      *out = in + i + 1;
      *out_length = in[i];
    }
  }
  return *out_length != 0 ? SSL_TLSEXT_ERR_OK : SSL_TLSEXT_ERR_NOACK;
}

}  // namespace

TestCertificates::TestCertificates() {
  const std::string d = folder_.path().string();
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The authority comes first because the leaf is signed with its key. CA:TRUE and keyCertSign
  // mark it as a certificate that may issue others, which verifiers ask of an issuer.
  run("openssl req -x509" + ec + " -days 2 -subj /CN=quoma-test-ca -keyout " + d + "/ca.key -out " +
      d +
      "/ca.pem -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
  run("openssl req" + ec + " -subj /CN=localhost -keyout " + d + "/leaf.key -out " + d +
      "/leaf.csr");
  std::ofstream(folder_ / "leaf.ext")
      << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
         "extendedKeyUsage=serverAuth\n";
  run("openssl x509 -req -in " + d + "/leaf.csr -CA " + d + "/ca.pem -CAkey " + d +
      "/ca.key -CAcreateserial -days 2 -extfile " + d + "/leaf.ext -out " + d + "/leaf.pem");
}

std::string TestCertificates::ca_pem() const {
  std::ifstream in(folder_ / "ca.pem");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The name has to be given in lower case, as handle() stores it. The first match wins, and the
// pointer is valid only while this request lives and its headers stay unchanged.
const std::string* SeenRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Reveals repeated headers, which header() hides by returning the first one.
std::size_t SeenRequest::count(std::string_view name) const {
  std::size_t n = 0;
  for (const auto& header : headers) n += header.first == name ? 1 : 0;
  return n;
}

bool Connection::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // Each write is capped at 1 MiB, which keeps the size within int; 2.5 MiB takes at least three
    // rounds.
    const int n = SSL_write(ssl_, bytes.data(),
                            static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
    // False tells a responder that the client has gone or TLS has failed, so that it can stop
    // sending.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads the raw socket beneath TLS and throws the bytes away, so no SSL_read can follow on this
// connection. The 50 ms poll bounds how long a server stop goes unnoticed.
void Connection::wait_for_close() {
  const int fd = SSL_get_fd(ssl_);
  char scratch[4096];
  while (!stopping_) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 50) > 0 && ::recv(fd, scratch, sizeof(scratch), 0) <= 0) return;
  }
}

LoopbackHttpsServer::LoopbackHttpsServer(const TestCertificates& certs, Responder responder)
    : responder_(std::move(responder)) {
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (ctx_ == nullptr || SSL_CTX_use_certificate_chain_file(ctx_, certs.leaf_pem().c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_, certs.leaf_key().c_str(), SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("cannot load the test certificate");
  }
  SSL_CTX_set_alpn_select_cb(ctx_, select_http11, nullptr);
  std::tie(listener_, port_) = listen_on_loopback();
  // Started last, because the thread uses the context and the listener at once.
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
  // The flag has to be set before the join, and the join has to come before the listener and
  // context are released, since the thread uses both.
  stopping_ = true;
  thread_.join();
  ::close(listener_);
  SSL_CTX_free(ctx_);
}

std::string LoopbackHttpsServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Returns a copy made under the lock, so a test can inspect it while the server thread adds more.
std::vector<SeenRequest> LoopbackHttpsServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpsServer::serve() {
  while (!stopping_) {
    const int client = accept_briefly(listener_);
    if (client >= 0) handle(client);
  }
}

// Handles one request per connection. A failed handshake or an incomplete head leaves no record
// and never reaches the responder.
void LoopbackHttpsServer::handle(int client) {
  SSL* ssl = SSL_new(ctx_);
  SeenRequest request;
  // Has to be set before SSL_accept, because the ALPN callback runs during the handshake and
  // writes through this pointer.
  SSL_set_app_data(ssl, &request.offered_protocols);
  SSL_set_fd(ssl, client);
  std::string received;
  if (SSL_accept(ssl) == 1) {
    char buffer[65536];
    std::size_t head_end = std::string::npos;
    while (head_end == std::string::npos) {
      const int n = SSL_read(ssl, buffer, sizeof(buffer));
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
      // Searches everything received so far, since the blank line may be split between two reads.
      head_end = received.find("\r\n\r\n");
    }
    if (head_end != std::string::npos) {
      std::istringstream head(received.substr(0, head_end));
      std::string line;
      std::getline(head, line);
      std::istringstream(line) >> request.method >> request.target >> request.version;
      while (std::getline(head, line)) {
        // getline cuts at the line feed and leaves the carriage return, which would otherwise end
        // up in the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        // A line without a colon becomes a name with an empty value, as substr with npos takes the
        // whole line.
        request.headers.emplace_back(lower(line.substr(0, colon)), value);
      }
      // The 4 skips the blank line's "\r\n\r\n". Bytes that arrived together with the head are
      // already the start of the body.
      request.body = received.substr(head_end + 4);
      const std::string* length = request.header("content-length");
      const std::size_t expected = length ? std::stoull(*length) : 0;
      while (request.body.size() < expected) {
        const int n = SSL_read(ssl, buffer, sizeof(buffer));
        if (n <= 0) break;
        request.body.append(buffer, static_cast<std::size_t>(n));
      }
      {
        // Recorded before the responder answers, because the client may return as soon as it has
        // the answer. The lock ends here so that a blocking responder does not block requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      Connection connection(ssl, stopping_);
      responder_(connection, request);
      // Sends the TLS close notice, by which a client can tell a finished body without a length
      // from a cut one.
      SSL_shutdown(ssl);
    }
  }
  // SSL_free leaves a socket set through SSL_set_fd open, so it is closed separately.
  SSL_free(ssl);
  ::close(client);
}

namespace {

int connect_to_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

// Copies bytes between the two sockets until either side closes.
void relay(int a, int b, const std::atomic<bool>& stopping) {
  char buffer[65536];
  while (!stopping) {
    pollfd both[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (::poll(both, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Hang-ups and errors count as readable too: recv then reports the end and the relay stops
      // instead of spinning on poll.
      if ((both[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::recv(both[i].fd, buffer, sizeof(buffer), 0);
      if (n <= 0) return;
      // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
      // the test program.
      if (::send(both[1 - i].fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
    }
  }
}

}  // namespace

ConnectStub::ConnectStub(bool tunnel) {
  std::tie(listener_, port_) = listen_on_loopback();
  thread_ = std::thread([this, tunnel] {
    while (!stopping_) {
      const int client = accept_briefly(listener_);
      if (client < 0) continue;
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      std::istringstream line(head);
      std::string method;
      std::string target;
      line >> method >> target;
      {
        std::lock_guard lock(mutex_);
        targets_.push_back(method + " " + target);
      }
      const auto colon = target.rfind(':');
      // Stays -1 without tunnelling, without a port in the target or when the connection fails;
      // each of these ends in the 502 below.
      const int upstream =
          tunnel && colon != std::string::npos
              ? connect_to_loopback(static_cast<std::uint16_t>(std::stoi(target.substr(colon + 1))))
              : -1;
      if (upstream >= 0) {
        // The client begins TLS only after this answer, so from here on the relay can pass bytes
        // without looking at them.
        const std::string opened = "HTTP/1.1 200 Connection established\r\n\r\n";
        ::send(client, opened.data(), opened.size(), MSG_NOSIGNAL);
        relay(client, upstream, stopping_);
        ::close(upstream);
      } else {
        const std::string refusal = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
        ::send(client, refusal.data(), refusal.size(), MSG_NOSIGNAL);
      }
      ::close(client);
    }
  });
}

ConnectStub::~ConnectStub() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string ConnectStub::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ConnectStub::targets() {
  std::lock_guard lock(mutex_);
  return targets_;
}

// Each extra header has to bring its own line end, as in "Location: /x\r\n", because the blank
// line follows directly.
std::string response(int status, std::string_view body, std::string_view extra_headers) {
  return "HTTP/1.1 " + std::to_string(status) +
         " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
         std::string(extra_headers) + "\r\n" + std::string(body);
}

}  // namespace quoma::transfers::testing
