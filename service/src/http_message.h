// The request and answer a route handler sees: the request's line, headers, query and whole body
// as the server read them, and the answer it sets. Header names compare without regard to case.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quoma::service {

struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
};

using HeaderMap = std::multimap<std::string, std::string, CaseInsensitiveLess>;

// One part of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct Request {
  std::string method;
  std::string target;  // as sent: path and query, percent-encoded
  std::string path;    // percent-decoded, without the query
  HeaderMap headers;
  std::multimap<std::string, std::string> params;  // query parameters, decoded
  std::string body;                                // decoded from its transfer and content coding
  std::string remote_addr;
  std::vector<std::string> matches;  // the whole path, then each group of the route's pattern
  std::multimap<std::string, FormPart> files;  // parts of a multipart/form-data body, by name

  bool has_header(std::string_view name) const;
  // The first value of the header, or the empty text.
  std::string get_header_value(std::string_view name) const;
  bool has_param(const std::string& name) const;
  std::string get_param_value(const std::string& name) const;
  bool is_multipart_form_data() const;
  bool has_file(const std::string& name) const;
  FormPart get_file_value(const std::string& name) const;
};

// A long-lived answer written frame by frame: the server calls `open` once the headers are out,
// then `frames` whenever `wake` was called, until `frames` says the stream has ended.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // `wake` may be called from any thread whenever frames wait; the server then calls `frames`.
  virtual void open(std::function<void()> wake) = 0;
  // Appends the frames waiting to `out`; false once the stream has ended.
  virtual bool frames(std::string& out) = 0;
  // Called once when the connection ends, whatever ended it.
  virtual void closed() = 0;
};

struct Response {
  int status = 404;
  HeaderMap headers;
  std::string body;
  std::shared_ptr<StreamSource> stream;  // when set, the body is streamed (chunked)
  std::string stream_idle_frame;         // written when the stream had nothing for the interval
  std::chrono::milliseconds stream_idle_interval{15000};
  bool drop = false;  // announce a body, then cut the connection

  void set_header(std::string name, std::string value);
  bool has_header(std::string_view name) const;
  void set_content(std::string content, const std::string& content_type);
};

// Percent-decoding; `plus_is_space` for query texts.
std::string percent_decode(std::string_view text, bool plus_is_space);

// The query parameters of `query` (the text after '?').
std::multimap<std::string, std::string> parse_query(std::string_view query);

// The parts of a multipart/form-data body with the boundary of `content_type`; false when the
// body is not well formed.
bool parse_multipart(std::string_view content_type, std::string_view body,
                     std::multimap<std::string, FormPart>& parts);

}  // namespace quoma::service
