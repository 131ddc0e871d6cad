// The program with a configuration builder that fails, as a broken build would.
#include <stdexcept>

#include "src/lib/run_app.hpp"

int main() {
  quoma::run_app_with([](std::optional<quoma::config::AppContext>&) {
    throw std::invalid_argument("malformed built-in version");
  });
}
