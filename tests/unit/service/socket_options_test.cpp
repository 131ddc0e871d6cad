// The sockets the service answers on, inspected in-process: both ports send small answers at
// once instead of holding them back for the peer's acknowledgement.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "service.h"

namespace quoma::service {
namespace {

int port_of(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

// A client connection that has sent one request and read the start of its answer; the service
// keeps its side open for the next request.
class KeptConnection {
 public:
  explicit KeptConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const std::string request = "GET /none HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    connected_ = connected_ && send(fd_, request.data(), request.size(), 0) ==
                                   static_cast<ssize_t>(request.size());
    char buffer[256];
    connected_ = connected_ && recv(fd_, buffer, sizeof buffer, 0) > 0;
  }
  ~KeptConnection() { close(fd_); }
  bool connected() const { return connected_; }
  int local_port() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
  }

 private:
  int fd_;
  bool connected_ = false;
};

// TCP_NODELAY of the service's own socket whose peer is the given local port.
std::optional<bool> nodelay_of_peer(int peer_port) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return std::nullopt;
  std::optional<bool> found;
  while (const dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (fd <= 2 || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
    if (peer.sin_family != AF_INET || ntohs(peer.sin_port) != peer_port) continue;
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0) found = value != 0;
  }
  closedir(fds);
  return found;
}

TEST(ServiceSockets, BothPortsAnswerKeptConnectionsWithoutNagleDelay) {
  Options options;
  options.port = 0;
  options.objects_port = 0;
  Service service(options);
  ASSERT_TRUE(service.start()) << service.error();
  for (const std::string& url : {service.url(), service.objects_url()}) {
    SCOPED_TRACE(url);
    KeptConnection connection(port_of(url));
    ASSERT_TRUE(connection.connected());
    const auto nodelay = nodelay_of_peer(connection.local_port());
    ASSERT_TRUE(nodelay.has_value()) << "the service's side of the connection was not found";
    EXPECT_TRUE(*nodelay);
  }
  service.stop();
}

}  // namespace
}  // namespace quoma::service
