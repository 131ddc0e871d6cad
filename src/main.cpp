#include "src/lib/run_app.hpp"

namespace quoma {

void app_main() { run_app(); }

}  // namespace quoma

int main() { quoma::app_main(); }
