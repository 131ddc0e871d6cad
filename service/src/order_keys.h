// Order keys of rows within their siblings: texts over 62 digits that sort as plain texts, in the
// form the devices make them.
#pragma once

#include <string>

namespace quoma::service {

// A key after `greatest` (empty when the list has none): the key a device appends with.
std::string order_key_after(const std::string& greatest);

}  // namespace quoma::service
