/*
 * Turns a local service's settings into the host and certificate text the web views take, or into
 * a sentence saying why that failed.
 */
#include "src/lib/local_service.hpp"

#include <fstream>
#include <sstream>

#include "src/net/https_url.hpp"

namespace quoma {

std::variant<framework::TrustedCertificate, std::string> local_service_trust(
    const LocalService& service) {
  const auto origin = net::parse_https_url(service.origin);
  if (!origin) return "the local service's origin is no https address: " + service.origin;
  std::ifstream file(service.certificate, std::ios::binary);
  std::ostringstream pem;
  pem << file.rdbuf();
  // A failed open shows in `file`, an empty file only as empty text, hence both tests.
  if (!file || pem.str().empty()) {
    return "the local service's certificate cannot be read from " + service.certificate.string() +
           " (bash scripts/dev-certs.sh makes it)";
  }
  return framework::TrustedCertificate{origin->host, pem.str()};
}

}  // namespace quoma
