/*
 * Turns raw request bytes into a `Request` in two stages, with the body's decoder attached between
 * them. The header is parsed under the limits, `read_head` copies it out or names the refusing
 * status, and the decoder is then built from the stored coding and the route's limit. That order
 * is fixed: the body reader reports a malformed body when bytes reach it with no decoder set.
 * Decoder failures travel through the parser as error codes and are mapped back to statuses
 * afterwards.
 */
#include "request_reader.h"

#include <boost/asio/error.hpp>

namespace quoma::service {
namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;

bool content_coding_is(const std::string& coding, std::string_view name) {
  return beast::iequals(coding, name);
}

}  // namespace

// These codes are the only trace of the decoder's status once the parser returns, so
// `is_body_too_large` and `is_body_malformed` must test for the same two values.
beast::error_code DecodedBody::reader::error_of(BodyDecoder::Status status) {
  switch (status) {
    case BodyDecoder::Status::kOk:
      return {};
    case BodyDecoder::Status::kTooLarge:
      return http::error::body_limit;
    case BodyDecoder::Status::kMalformed:
      break;
  }
  return boost::asio::error::invalid_argument;
}

void prepare_parser(RequestParser& parser, const RequestLimits& limits) {
  parser.header_limit(static_cast<std::uint32_t>(limits.max_header_bytes));
  parser.body_limit(boost::none);  // the route's limit is applied by the body's decoder
}

bool is_body_too_large(const beast::error_code& ec) { return ec == http::error::body_limit; }

bool is_body_malformed(const beast::error_code& ec) {
  return ec == boost::asio::error::invalid_argument;
}

int header_error_status(const beast::error_code& ec, const RequestParser& parser,
                        std::string_view pending, const RequestLimits& limits) {
  if (ec != http::error::header_limit) return 400;
  // The parser takes the request line off the bytes once it has read it whole.
  if (!parser.get().target().empty()) return 431;
  // With the default limit of 8192, 9000 pending bytes without a line end give 414. A line end at
  // byte 50 gives 431, since the line itself was short enough.
  const auto end = pending.find("\r\n");
  return (end == std::string_view::npos ? pending.size() : end) > limits.max_request_line ? 414
                                                                                          : 431;
}

int read_head(const RequestParser& parser, const RequestLimits& limits, Request& req) {
  const auto& header = parser.get();
  // The method, the target and " HTTP/1.1".
  if (header.method_string().size() + header.target().size() + 10 > limits.max_request_line) {
    // At the default limit a GET with a target of 8179 bytes adds up to 3 + 8179 + 10 = 8192 and
    // passes; one byte more ends here.
    return 414;
  }
  std::size_t count = 0;
  for (const auto& field : header) {
    // Fields are counted one by one, repeated names included: 100 pass by default and the 101st is
    // refused.
    if (++count > limits.max_header_count) return 431;
    req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  }
  req.method = std::string(header.method_string());
  req.target = std::string(header.target());
  const auto question = req.target.find('?');
  // The query is cut off before decoding, so an encoded "%3F" stays part of the path. Without a
  // question mark the count is `npos` and the whole target is taken.
  req.path = percent_decode(std::string_view(req.target).substr(0, question), false);
  if (question != std::string::npos) {
    req.params = parse_query(std::string_view(req.target).substr(question + 1));
  }
  const std::string coding = req.get_header_value("Content-Encoding");
  if (!coding.empty() && !content_coding_is(coding, "gzip") &&
      !content_coding_is(coding, "x-gzip") && !content_coding_is(coding, "identity")) {
    return 415;
  }
  return 0;
}

// Needs the headers `read_head` stored in `req`. Any coding other than the two gzip names is read
// as plain bytes, which holds because `read_head` has refused the rest.
std::shared_ptr<BodyDecoder> body_decoder_for(const Request& req, std::size_t limit) {
  const std::string coding = req.get_header_value("Content-Encoding");
  return std::make_shared<BodyDecoder>(
      limit, content_coding_is(coding, "gzip") || content_coding_is(coding, "x-gzip"));
}

int finish_body(BodyDecoder& decoder, Request& req) {
  req.body = std::move(decoder.text());
  if (req.is_multipart_form_data() &&
      !parse_multipart(req.get_header_value("Content-Type"), req.body, req.files)) {
    return 400;
  }
  return 0;
}

int read_request(std::string_view bytes, const RequestLimits& limits, std::size_t body_limit,
                 Request& req) {
  RequestParser parser;
  prepare_parser(parser, limits);
  // Makes the parser stop after the header, which leaves room to attach the decoder before any
  // body byte is parsed.
  parser.eager(false);
  beast::error_code ec;
  std::string_view rest = bytes;
  while (!parser.is_header_done()) {
    const std::size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), ec);
    if (ec == http::error::need_more) return -1;
    if (ec) return header_error_status(ec, parser, rest, limits);
    if (used == 0) return -1;
    rest.remove_prefix(used);
  }
  if (const int refusal = read_head(parser, limits, req)) return refusal;
  // A declared length over the limit is refused before the body is read. A chunked body declares
  // none and is held to the limit by the decoder alone.
  if (const auto length = parser.content_length(); length && *length > body_limit) return 413;
  auto decoder = body_decoder_for(req, body_limit);
  parser.get().body().decoder = decoder;
  parser.eager(true);
  while (!parser.is_done()) {
    const std::size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), ec);
    if (ec == http::error::need_more) {
      // Wanting more is final only when no bytes are left. Otherwise the error is cleared and the
      // remainder is fed again, until a pass uses nothing.
      if (rest.empty()) return -1;
      ec = {};
    }
    if (is_body_too_large(ec)) return 413;
    if (ec) return 400;
    if (used == 0) return -1;
    rest.remove_prefix(used);
  }
  return finish_body(*decoder, req);
}

}  // namespace quoma::service
