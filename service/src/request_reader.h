// Reading a request off the wire: the parser's limits, the request line and headers turned into a
// `Request` (or the status that refuses them), and the body taken through a `BodyDecoder` as it
// arrives. The server reads connections with these pieces; `read_request` runs them on bytes
// already in memory.
#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <memory>
#include <string_view>

#include "body_decoder.h"
#include "http_message.h"

namespace quoma::service {

struct RequestLimits {
  std::size_t max_request_line = 8 * 1024;   // 414 beyond
  std::size_t max_header_bytes = 16 * 1024;  // request line and headers together; 431 beyond
  std::size_t max_header_count = 100;        // 431 beyond
};

// A request body handed to a `BodyDecoder` as it arrives. The decoder is set once the headers
// (and so the route and its limit) are known, before the body is read.
struct DecodedBody {
  struct value_type {
    std::shared_ptr<BodyDecoder> decoder;
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>&, boost::beast::error_code& ec) { ec = {}; }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
      std::size_t taken = 0;
      if (!body_.decoder) {
        ec = error_of(BodyDecoder::Status::kMalformed);
        return 0;
      }
      for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
        const auto status = body_.decoder->feed(
            std::string_view(static_cast<const char*>(buffer.data()), buffer.size()));
        if (status != BodyDecoder::Status::kOk) {
          ec = error_of(status);
          return taken;
        }
        taken += buffer.size();
      }
      ec = {};
      return taken;
    }

    // A request without a body ends with its headers, before any decoder is set.
    void finish(boost::beast::error_code& ec) {
      ec = body_.decoder ? error_of(body_.decoder->finish()) : boost::beast::error_code{};
    }

   private:
    static boost::beast::error_code error_of(BodyDecoder::Status status);
    value_type& body_;
  };
};

using RequestParser = boost::beast::http::request_parser<DecodedBody>;

// The parser of a new request: header bytes limited, the body left to its decoder.
void prepare_parser(RequestParser& parser, const RequestLimits& limits);

// The error a body's decoder reports for a body over its limit, and for a malformed coding.
bool is_body_too_large(const boost::beast::error_code& ec);
bool is_body_malformed(const boost::beast::error_code& ec);

// Fills `req` from a parsed header; 0, or the status that refuses the request (414, 431, 415).
int read_head(const RequestParser& parser, const RequestLimits& limits, Request& req);

// The status for a parser error while reading the header: 414 when the request line is too long
// (it was not parsed, and the unparsed `pending` bytes hold no line end in time), 431 when the
// headers are too large, 400 otherwise.
int header_error_status(const boost::beast::error_code& ec, const RequestParser& parser,
                        std::string_view pending, const RequestLimits& limits);

// The decoder for the body of `req` under the route's `limit` (gzip when its coding says so).
std::shared_ptr<BodyDecoder> body_decoder_for(const Request& req, std::size_t limit);

// Moves the decoded body into `req` and reads a multipart body's parts; 0, or 400.
int finish_body(BodyDecoder& decoder, Request& req);

// One request read from bytes already in memory, with `body_limit` for its body: 0 and the
// request when it is whole and acceptable, else the status that refuses it (-1: incomplete).
int read_request(std::string_view bytes, const RequestLimits& limits, std::size_t body_limit,
                 Request& req);

}  // namespace quoma::service
