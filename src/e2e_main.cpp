// The end-to-end program of the flows that sign in: the host with the signed-in end-to-end client
// embedded, whose page may call the test's local service and whose web view takes that service's
// loopback certificate. Both come from this program's own build settings
// (src/CMakeExecutables.cmake); the shipped program has neither and keeps the system's trust.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "config/csp.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/run_app.hpp"

namespace {

constexpr int kStartFailed = 101;
constexpr const char* kServiceHost = "127.0.0.1";

std::string read_text(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return file ? text.str() : std::string();
}

}  // namespace

int main() {
  const std::string certificate = read_text(QUOMA_E2E_SERVICE_CERTIFICATE);
  if (certificate.empty()) {
    std::fprintf(stderr, "the test service's certificate cannot be read from %s\n",
                 QUOMA_E2E_SERVICE_CERTIFICATE);
    return kStartFailed;
  }
  quoma::run_app_with(
      [](std::optional<quoma::config::AppContext>& place) {
        quoma::config::call_build_app_context(
            place, quoma::config::EmbeddedAssets(quoma::config::embedded_client_tables()),
            quoma::native_command_names());
        std::string& policy = place->config.security.csp;
        policy = quoma::config::with_source(policy, "connect-src", QUOMA_E2E_SERVICE_ORIGIN);
      },
      {{kServiceHost, certificate}});
}
