// TLS with a certificate made at run time, and an API base with a path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "service_process.h"

namespace quoma::service::testing {
namespace {

// Makes a short-lived certificate with the openssl tool, starts the service on it under a base
// path, and then makes requests with a client that verifies the server against that same
// certificate.
TEST(ServiceTransport, ServesHttpsWithTheGivenCertificateUnderABasePath) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("quoma-service-tls-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string cert = (dir / "server.pem").string();
  const std::string key = (dir / "server.key").string();
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
      "-addext subjectAltName=IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);

  ServiceProcess service({"--tls-cert", cert, "--tls-key", key, "--base-path", "/api"});
  EXPECT_EQ(service.url().rfind("https://127.0.0.1:", 0), 0u);
  EXPECT_EQ(service.url().substr(service.url().size() - 4), "/api");
  EXPECT_EQ(service.objects_url().rfind("https://", 0), 0u);

  httplib::Client client(service.url().substr(0, service.url().find('/', 8)));
  client.set_ca_cert_path(cert.c_str());
  client.enable_server_certificate_verification(true);
  const auto session = client.Get("/api/auth/session");
  ASSERT_TRUE(session) << httplib::to_string(session.error());
  EXPECT_EQ(session->status, 200);
  EXPECT_EQ(Json::parse(session->body)["loggedIn"], false);
  EXPECT_EQ(client.Get("/auth/session")->status, 404) << "routes live under the base path";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quoma::service::testing
