// Upload and download URLs for attachment and asset bytes, and the objects port that serves
// them.
#include <charconv>

#include "http_support.h"
#include "routes.h"
#include "sync_feed.h"
#include "workspace_access.h"

namespace quoma::service {
namespace {

// Lets clients move file bytes through signed, expiring URLs. The API routes check session,
// workspace and role, then answer a URL; the objects port trusts no session and goes by the
// signature in the query. For an upload, upload_url records the target under the object key and
// the PUT handler needs that record to store the bytes. download_url signs a URL once bytes exist
// under the key, so the order is upload URL, PUT, download URL, GET. Both sides rebuild the same
// SignedRequest, so a field filled differently on one side breaks the signature.
constexpr std::size_t kSmallBody = 64 * 1024;

// The synced row a file belongs to; answers 404 or 409 and gives nothing when it cannot take
// bytes.
std::optional<Json> live_row(ServiceState& state, const std::string& scope,
                             const std::string& table, const std::string& id, Response& res) {
  // Writes the refusal to res itself, so the caller simply returns on nothing.
  const auto row = stored_row(state.db, scope, table, id);
  if (!row) {
    send_error(res, 404, "not_found", "the record is not known yet");
    return std::nullopt;
  }
  // A row without deletedAt and a row whose deletedAt is null are both live; another value marks
  // it deleted.
  const auto deleted = row->find("deletedAt");
  if (deleted != row->end() && !deleted->is_null()) {
    res.status = 409;
    res.set_content(table == "attachments" ? "attachment is deleted" : "asset is deleted",
                    "text/plain");
    return std::nullopt;
  }
  return row;
}

// The key goes into the path unescaped, so it must have the form that the pattern in
// register_object_routes matches.
std::string signed_url(ServiceState& state, const SignedRequest& request) {
  return state.objects_url + "/o/" + request.key + "?" + state.signer.query_for(request);
}

// The checks run from session to CSRF, workspace and role before the body is looked at. Each
// helper gets res to answer its own refusal, so the handler just returns.
void upload_url(ServiceState& state, const Request& req, Response& res, const std::string& kind) {
  auto lock = state.db.lock();
  auto session = require_session(state, req, res);
  if (!session || !check_csrf(*session, req, res, CsrfRule::kWhenPresented)) return;
  const auto scope = request_scope(state, *session, req, res);
  if (!scope) return;
  // Bytes are written like rows: a role that may not write rows may not replace a file.
  if (!require_role(state, *session, *scope, WorkspaceAction::kWriteRows, res)) return;
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  // Assets have one size, so a variant sent for an asset is ignored.
  const std::string variant =
      kind == "attachments" ? member_text(*body, "variant", "full") : "full";
  // A missing size becomes null, fails the integer test and is answered with 400. Zero and exactly
  // kMaxObjectBytes are accepted.
  const Json size = body->value("size", Json());
  if ((variant != "full" && variant != "thumb") || !size.is_number_integer() || size < 0 ||
      size > kMaxObjectBytes) {
    send_error(res, 400, "invalid_request", "variant or size is not valid");
    return;
  }
  const std::string id = path_param(req, 0);
  if (!live_row(state, *scope, kind, id, res)) return;
  const ObjectTarget target{*scope, kind, id, variant};
  // The declared size is signed as the upper bound of the upload: with size 5000, a body of 5000
  // bytes or fewer passes and one of 5001 gets 413.
  const SignedRequest request{"PUT", object_key(target), state.clock.now_ms() + kUrlLifetimeMs,
                              size.get<std::int64_t>()};
  // Has to happen before the client uses the URL, because the PUT handler answers 403 for a key
  // without a remembered target.
  remember_upload(state.db, request.key, target, state.clock.now_ms());
  send_json(res, 200, Json{{"url", signed_url(state, request)}, {"key", request.key}});
}

// Looks the row up with stored_row, not live_row, so a row marked deleted still gets a URL while
// its bytes are stored.
void download_url(ServiceState& state, const Request& req, Response& res, const std::string& kind) {
  auto lock = state.db.lock();
  auto session = require_session(state, req, res);
  if (!session) return;
  const auto scope = request_scope(state, *session, req, res);
  if (!scope) return;
  // The condition covers both tests: an asset, or an attachment request without the parameter,
  // gets "full".
  const std::string variant =
      kind == "attachments" && req.has_param("variant") ? req.get_param_value("variant") : "full";
  if (variant != "full" && variant != "thumb") {
    send_error(res, 400, "invalid_request", "variant must be full or thumb");
    return;
  }
  const std::string id = path_param(req, 0);
  if (!stored_row(state.db, *scope, kind, id)) {
    send_error(res, 404, "not_found", "the record is not known");
    return;
  }
  // The size bound is 0 because authorised fills in 0 for a GET; the signed and the checked
  // request must agree.
  const SignedRequest request{"GET", object_key({*scope, kind, id, variant}),
                              state.clock.now_ms() + kUrlLifetimeMs, 0};
  // Refuses here, so the client does not receive a URL that leads to nothing.
  if (!object_exists(state.db, request.key)) {
    send_error(res, 404, "not_found", "no bytes stored for this record");
    return;
  }
  send_json(res, 200, Json{{"url", signed_url(state, request)}});
}

// Gives nothing for a missing, non-numeric or overflowing value, where stoll throws, and for
// trailing characters: "12x" uses 2 of 3 characters and is refused.
std::optional<std::int64_t> integer_param(const Request& req, const char* name) {
  try {
    std::size_t used = 0;
    const std::string text = req.get_param_value(name);
    const std::int64_t value = std::stoll(text, &used);
    if (used != text.size()) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The signed request a URL on the objects port stands for, when its signature holds and it has
// not expired.
std::optional<SignedRequest> authorised(ServiceState& state, const Request& req,
                                        const std::string& method) {
  const auto expires = integer_param(req, "expires");
  // A GET URL carries no "max", so its bound is the fixed 0 rather than a missing value, which
  // would refuse the request.
  const auto max_size = method == "PUT" ? integer_param(req, "max") : std::int64_t{0};
  if (!expires || !max_size) return std::nullopt;
  // The method comes from the handler and not from the URL, so the signature is checked for the
  // operation really asked for.
  SignedRequest request{method, path_param(req, 0), *expires, *max_size};
  if (!state.signer.valid(request, req.get_param_value("sig"))) return std::nullopt;
  // A URL is already expired in the millisecond that equals expires_at.
  if (request.expires_at <= state.clock.now_ms()) return std::nullopt;
  return request;
}

}  // namespace

// The handlers keep their own copy of kind, since the loop variable is gone when a request
// arrives, and a reference to state, which must outlive the router.
void register_file_url_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path;
  for (const std::string kind : {"attachments", "assets"}) {
    server.Post(base + "/v1/" + kind + R"(/([^/]+)/upload-url)",
                [&state, kind](const auto& req, auto& res) { upload_url(state, req, res, kind); });
    server.Get(base + "/v1/" + kind + R"(/([^/]+)/download-url)",
               [&state, kind](const auto& req, auto& res) { download_url(state, req, res, kind); });
  }
}

void register_object_routes(Router& server, ServiceState& state) {
  // The inner groups do not capture, so path parameter 0 is the whole key: /o/assets/1f/2a/full
  // gives assets/1f/2a/full.
  const std::string pattern = R"(/o/((?:attachments|assets)/[0-9a-f]+/[0-9a-f]+/(?:full|thumb)))";
  // The signature, its expiry and the announced size are checked on the URL and headers, before
  // any of the body is read.
  const auto signed_upload = [&state](const Request& req, Response& res) {
    const auto request = authorised(state, req, "PUT");
    if (!request) {
      send_error(res, 403, "forbidden", "the signature is not valid or has expired");
      return false;
    }
    const std::string length = req.get_header_value("Content-Length");
    std::int64_t announced = 0;
    const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), announced);
    // A request without Content-Length passes here and is measured by the handler once the body is
    // there. A value that does not start with a number, or overflows 64 bits, is refused like one
    // that is too large.
    if (!length.empty() && (ec != std::errc() || announced > request->max_size)) {
      send_error(res, 413, "payload_too_large", "more bytes than announced");
      return false;
    }
    return true;
  };
  server.Put(
      pattern,
      [&state](const Request& req, Response& res) {
        // Checked a second time because the URL may have expired while the body was arriving.
        const auto request = authorised(state, req, "PUT");
        if (!request) {
          send_error(res, 403, "forbidden", "the signature is not valid or has expired");
          return;
        }
        if (static_cast<std::int64_t>(req.body.size()) > request->max_size) {
          send_error(res, 413, "payload_too_large", "more bytes than announced");
          return;
        }
        // Taken after the signature and size checks, so a refused upload does not hold up the
        // database.
        auto lock = state.db.lock();
        const auto target = upload_target(state.db, request->key);
        if (!target) {
          send_error(res, 403, "forbidden", "no upload was prepared for this key");
          return;
        }
        // Stored with the bytes and sent back as the type of the download, hence the generic type
        // when none is given.
        std::string type = req.get_header_value("Content-Type");
        if (type.empty()) type = "application/octet-stream";
        store_object(state.db, request->key, *target, type, req.body, state.clock.now_ms());
        res.status = 200;
      },
      kMaxObjectBytes, signed_upload);
  server.Get(pattern, [&state](const Request& req, Response& res) {
    const auto request = authorised(state, req, "GET");
    if (!request) {
      send_error(res, 403, "forbidden", "the signature is not valid or has expired");
      return;
    }
    auto lock = state.db.lock();
    auto object = read_object(state.db, request->key);
    if (!object) {
      send_error(res, 404, "not_found", "no such object");
      return;
    }
    // The object is a local copy no longer needed, so its bytes are moved instead of copied.
    res.set_content(std::move(object->bytes), object->content_type);
  });
}

}  // namespace quoma::service
