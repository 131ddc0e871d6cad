#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "src/framework/webview.hpp"

namespace quoma {

// The loopback account and sync service a local build talks to: its origin and the file of the
// certificate it serves (scripts/dev-certs.sh makes it).
struct LocalService {
  std::string origin;
  std::filesystem::path certificate;
};

// The certificate the web views take for the service's host, read from its file now, or why it
// cannot be had: an origin that is no https address, a certificate file missing or empty.
std::variant<framework::TrustedCertificate, std::string> local_service_trust(
    const LocalService& service);

}  // namespace quoma
