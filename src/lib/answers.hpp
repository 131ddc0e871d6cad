#pragma once

#include <string>

#include "src/framework/call.hpp"
#include "src/platform/errors.hpp"

namespace quoma {

// The failed answer carrying `code` as the page receives it ("credential-store-unavailable").
inline framework::Answer failure_answer(ErrorCode code) {
  return framework::Answer::failure(std::string(error_code_text(code)));
}

}  // namespace quoma
