#pragma once

#include "config/app_config.hpp"

namespace quoma::config {

// The default window icon: 16 by 16 RGBA pixels kept in the program.
WindowIcon default_window_icon();

}  // namespace quoma::config
