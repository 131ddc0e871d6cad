// Fuzz target: the body parsers of the routes. The first byte picks the route; the rest is the
// body as the route receives it after the request reader: the JSON of a push (shape check, merge
// with a stored row, the tie-break's canonical text), of a usage batch, of sign-in and of a
// profile change, and a multipart feedback body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "field_merge.h"
#include "http_support.h"
#include "js_json.h"
#include "sync_feed.h"
#include "text_rules.h"
#include "usage_events.h"

namespace {

using namespace quoma::service;

void push_body(const Json& body) {
  if (push_shape_error(body)) return;
  for (const Json& change : body["changes"]) {
    const Json& data = change["data"];
    const Json merged = merge_rows(data, data);
    js_json_text(merged);
    deep_equal(merged, data);
  }
}

void sign_in_body(const Json& body) {
  const std::string email = normalize_email(member_text(body, "email"));
  plausible_email(email);
  member_text(body, "code");
  const std::string birth_date = member_text(body, "birthDate");
  if (valid_calendar_date(birth_date)) age_in_years(birth_date, 1767225600000);
}

void profile_body(const Json& body) {
  member_text(body, "displayName");
  member_text(body, "gender");
  member_integer(body, "limit", 20, 1, 50);
  member_boolean(body, "emailDigest", false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int route = data[0] % 5;
  Request req;
  req.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  if (route == 4) {
    req.headers.emplace("Content-Type", "multipart/form-data; boundary=b");
    parse_multipart(req.get_header_value("Content-Type"), req.body, req.files);
    return 0;
  }
  Response res;
  const auto body = json_body(req, res, 4 * 1024 * 1024);
  if (!body) return 0;
  try {
    switch (route) {
      case 0:
        push_body(*body);
        break;
      case 1:
        usage_batch_error(*body);
        break;
      case 2:
        sign_in_body(*body);
        break;
      default:
        profile_body(*body);
    }
  } catch (const InvalidMember&) {
    // A member of the wrong type: the service answers it with 400.
  }
  return 0;
}
