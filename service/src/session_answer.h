// The session record that every account call answers with.
#pragma once

#include "http_support.h"

namespace quoma::service {

Json signed_in_answer(ServiceState& state, const RequestSession& session);
Json signed_out_answer();

}  // namespace quoma::service
