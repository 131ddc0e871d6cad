#include "src/lib/run_app.hpp"

// A build for the loopback service names the service and its certificate
// (src/CMakeExecutables.cmake); any other build trusts only the system's authorities.
int main() {
#if defined(QUOMA_LOCAL_SERVICE_ORIGIN) && defined(QUOMA_LOCAL_SERVICE_CERTIFICATE)
  quoma::run_app(quoma::LocalService{QUOMA_LOCAL_SERVICE_ORIGIN, QUOMA_LOCAL_SERVICE_CERTIFICATE});
#else
  quoma::run_app();
#endif
}
