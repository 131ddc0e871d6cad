#pragma once

#include <string_view>

namespace quoma::net {

// The root certificates every transfer trusts, as PEM text compiled into the program at build
// time: the public certification authorities of the Mozilla list and, in a local build, the
// loopback authority of the local service. The system's certificate store is never read.
std::string_view compiled_in_roots();

}  // namespace quoma::net
