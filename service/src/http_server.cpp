/*
 * Serves HTTP over plain or TLS sockets, with I/O on the threads that start launches and route
 * handlers on a separate pool. Each accepted socket becomes a Connection, which reads and checks a
 * header, reads the body, posts the request to a worker and writes the answer back on its strand.
 * It then reads the next request, streams, or closes. Pending operations hold a shared pointer to
 * the connection, so it is destroyed once none is left. The connections share one Engine; its TLS
 * context and proxy list are read without a lock and must be set before start.
 */
#include "http_server.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <optional>
#include <type_traits>

#include "forwarded_for.h"

namespace quoma::service {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

// How long, and how much, a connection closing after its answer still reads from its peer.
constexpr std::chrono::milliseconds kLingerTime{5000};
// The longest silence allowed between two reads while lingering, inside the total of kLingerTime.
constexpr std::chrono::milliseconds kLingerIdle{1000};
constexpr std::size_t kLingerBytes = 16 * 1024 * 1024;

// The texts are inserted without escaping, so they must hold no quotes, backslashes or control
// characters; the callers here pass literals.
std::string error_text(const std::string& code, const std::string& message) {
  return R"({"error":")" + code + R"(","message":")" + message + R"("})";
}

std::string remote_address(const tcp::socket& socket) {
  // The lookup fails if the peer has already gone; the address is then the empty text.
  beast::error_code ec;
  const auto endpoint = socket.remote_endpoint(ec);
  return ec ? std::string() : endpoint.address().to_string();
}

}  // namespace

struct HttpServer::Engine {
  Engine(ServerLimits limits, ExceptionHandler on_exception, std::size_t io_threads,
         std::size_t workers)
      : limits(limits),
        on_exception(std::move(on_exception)),
        io_thread_count(io_threads),
        pool(workers) {}

  // Connections left in the I/O context when it goes use the members above it.
  ServerLimits limits;
  // Called on a worker when a handler throws, to fill in the answer.
  ExceptionHandler on_exception;
  std::size_t io_thread_count;
  // Admitted connections still alive: accept raises it and the connection's destructor lowers it.
  std::atomic<std::size_t> open{0};
  // Set by the first stop; accept checks it so that no further accept is started.
  std::atomic<bool> stopped{false};
  // Empty means plain HTTP; accept chooses the connection type by it.
  std::optional<ssl::context> tls;
  std::vector<std::string> trusted_proxies;
  net::thread_pool pool;  // handlers run here, never on an I/O thread
  net::io_context ioc;
  // Held by pointer so that the references given to accept stay valid when the vector grows.
  std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
  std::vector<std::thread> threads;

  void accept(tcp::acceptor& acceptor, const Router& router);
};

namespace {

using Engine = HttpServer::Engine;

// One connection, plain or TLS. Everything on it runs on its strand.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  Connection(Stream stream, Engine& engine, const Router& router, bool refused)
      : stream_(std::move(stream)),
        engine_(engine),
        router_(router),
        timer_(stream_.get_executor()),
        refused_(refused) {
    // Read once while the socket is fresh, since the lookup can fail after a disconnect; every
    // request on the connection uses it.
    remote_ = remote_address(beast::get_lowest_layer(stream_));
  }

  // Runs when the last pending handler lets go, so the source hears of the end once on whatever
  // path it came. A refused connection took no slot and gives none back.
  ~Connection() {
    if (source_) source_->closed();
    if (!refused_) --engine_.open;
  }

  void start() {
    if constexpr (std::is_same_v<Stream, tcp::socket>) {
      begin();
    } else {
      // The handshake gets the header timeout. Even a refusal has to wait for it, because nothing
      // can be written over TLS before.
      arm(engine_.limits.header_timeout);
      stream_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                self->timer_.cancel();
                                if (!ec && !self->timed_out_) self->begin();
                              });
    }
  }

 private:
  void begin() {
    if (refused_) {
      answer_error(503, "busy", "the service has too many open connections", true);
      return;
    }
    read_request();
  }

  // Cancels the connection's I/O when `limit` passes before `timer_` is cancelled.
  void arm(std::chrono::milliseconds limit) {
    // Cleared on each arming, so the handler of the guarded operation can tell a timeout from
    // other errors.
    timed_out_ = false;
    // Setting a new expiry cancels an earlier wait, so the connection has one deadline at a time.
    timer_.expires_after(limit);
    timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->timed_out_ = true;
      beast::error_code ignored;
      beast::get_lowest_layer(self->stream_).cancel(ignored);
    });
  }

  void read_request() {
    // A parser serves a single message, so each request gets a new one; the request and the
    // guard's headers are reset for the same reason.
    parser_.emplace();
    prepare_parser(*parser_, engine_.limits.request);
    req_ = Request{};
    guarded_ = Response{};
    // The client may have sent the next request along with the last one. Waiting for more bytes
    // first could then stall until the idle timeout.
    if (buffer_.size() > 0) {
      read_header();
      return;
    }
    // This limit covers only the wait for the first bytes; read_header sets a separate one for the
    // rest of the header.
    arm(engine_.limits.idle_timeout);
    stream_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](
                                                       beast::error_code ec, std::size_t n) {
      self->timer_.cancel();
      if (self->timed_out_) {
        self->answer_error(408, "request_timeout", "no request arrived in time", true);
        return;
      }
      if (ec) return;
      self->buffer_.commit(n);
      self->read_header();
    });
  }

  void read_header() {
    arm(engine_.limits.header_timeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->timer_.cancel();
                              self->on_header(ec);
                            });
  }

  void on_header(beast::error_code ec) {
    if (timed_out_) {
      answer_error(408, "request_timeout", "the request headers did not arrive in time", true);
      return;
    }
    // The peer is gone or the read was cancelled, so nobody is left to answer; returning starts no
    // new operation and lets the connection end.
    if (ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset) {
      return;
    }
    if (ec) {
      const auto pending = buffer_.cdata();
      const int status = header_error_status(
          ec, *parser_, std::string_view(static_cast<const char*>(pending.data()), pending.size()),
          engine_.limits.request);
      answer_refusal(status);
      return;
    }
    // Zero means the head was accepted and req_ is filled; any other value is the status to refuse
    // with.
    if (const int refusal = read_head(*parser_, engine_.limits.request, req_)) {
      answer_refusal(refusal);
      return;
    }
    // Needs the headers that read_head has just stored.
    req_.remote_addr = client_address(remote_, req_.headers, engine_.trusted_proxies);
    keep_alive_ = parser_->keep_alive();

    // The guard's headers (CORS) go on the answer whoever writes it.
    guarded_ = Response{};
    // True means the guard's answer is complete. If part of the body is still unread the
    // connection must close, or those bytes would be taken for the next request.
    if (router_.guard_headers(req_, guarded_)) {
      respond(std::move(guarded_), !parser_->is_done());
      return;
    }
    const Router::Route* route = router_.find(req_);
    // A request without a route still has its body read, under the default limit, and goes on to
    // dispatch.
    const std::size_t limit = route ? route->max_body : kDefaultMaxBody;
    // Refuses by the declared length before reading the body. A chunked body declares none, so the
    // decoder below is given the limit too.
    if (const auto length = parser_->content_length(); length && *length > limit) {
      answer_error(413, "payload_too_large", "request body is too large", true);
      return;
    }
    // Lets a route refuse by its headers alone, before the body is read; the connection closes
    // because that body may still follow.
    if (route && route->header_check) {
      Response refusal;
      if (!route->header_check(req_, refusal)) {
        respond(with_guard_headers(std::move(refusal)), true);
        return;
      }
    }
    decoder_ = body_decoder_for(req_, limit);
    parser_->get().body().decoder = decoder_;
    // Without a body the message is already complete, and another read would wait for bytes that
    // need not come.
    if (parser_->is_done()) {
      on_body({});
      return;
    }
    // Such a client holds back the body until it sees this interim answer, so the refusals above
    // come first and spare it the upload.
    if (beast::iequals(req_.get_header_value("Expect"), "100-continue")) {
      auto answer = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      http::async_write(
          stream_, *answer,
          [self = this->shared_from_this(), answer](beast::error_code ec, std::size_t) {
            if (!ec) self->read_body();
          });
      return;
    }
    read_body();
  }

  void read_body() {
    // Armed again for every piece, so the timeout limits the pause between pieces and not the
    // whole transfer.
    arm(engine_.limits.body_timeout);
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            self->timer_.cancel();
                            if (!ec && !self->timed_out_ && !self->parser_->is_done()) {
                              self->read_body();
                              return;
                            }
                            self->on_body(ec);
                          });
  }

  void on_body(beast::error_code ec) {
    // Checked first, because the cancelled read also reports an error and would otherwise end at
    // the silent return below.
    if (timed_out_) {
      answer_error(408, "request_timeout", "the request body did not arrive in time", true);
      return;
    }
    if (is_body_too_large(ec)) {
      answer_refusal(413);
      return;
    }
    if (is_body_malformed(ec)) {
      answer_refusal(400);
      return;
    }
    if (ec) return;
    const int refusal = finish_body(*decoder_, req_);
    decoder_.reset();
    if (refusal) {
      answer_refusal(refusal);
      return;
    }
    // Until handle posts back, no read or write is pending here, so the worker can use req_ and
    // guarded_ without a lock.
    net::post(engine_.pool, [self = this->shared_from_this()] { self->handle(); });
  }

  // On a worker: the route's handler, then back to the connection's strand with its answer.
  void handle() {
    // A copy, because guarded_ is needed again if the handler throws.
    Response res = guarded_;
    try {
      router_.dispatch(req_, res);
    } catch (...) {
      // Drops whatever the handler had set before it threw, but keeps the guard's headers.
      res = guarded_;
      engine_.on_exception(std::current_exception(), res);
    }
    // The stream may be touched only on its strand, so the worker hands the answer over instead of
    // writing it.
    net::post(stream_.get_executor(),
              [self = this->shared_from_this(), res = std::move(res)]() mutable {
                self->respond(std::move(res), false);
              });
  }

  // The answer to a request refused by a limit; the connection closes after it.
  void answer_refusal(int status) {
    // A status without a case here goes out as 400, so a new refusal status needs its own case.
    switch (status) {
      case 413:
        answer_error(413, "payload_too_large", "request body is too large", true);
        return;
      case 414:
        answer_error(414, "uri_too_long", "the request line is too long", true);
        return;
      case 415:
        answer_error(415, "unsupported_media_type", "the body's content coding is not taken", true);
        return;
      case 431:
        answer_error(431, "headers_too_large", "the request headers are too large", true);
        return;
      default:
        answer_error(400, "bad_request", "the request is not valid HTTP", true);
    }
  }

  void answer_error(int status, const std::string& code, const std::string& message, bool close) {
    Response res;
    res.status = status;
    res.set_content(error_text(code, message), "application/json");
    respond(with_guard_headers(std::move(res)), close);
  }

  // A refusal once the headers were read carries the guard's headers too: without CORS headers a
  // page sees the refusal as a network failure, not as its status.
  Response with_guard_headers(Response res) const {
    for (const auto& [name, value] : guarded_.headers) {
      // A header the answer already carries takes precedence over the guard's.
      if (res.headers.find(name) == res.headers.end()) res.headers.emplace(name, value);
    }
    return res;
  }

  template <class Message>
  void fill_headers(Message& message, const Response& res) {
    // insert keeps repeated names, such as several Set-Cookie headers, where set would leave only
    // the last.
    for (const auto& [name, value] : res.headers) message.insert(name, value);
  }

  void respond(Response res, bool close) {
    const bool keep = keep_alive_ && !close && !res.drop;
    // Streams and dropped answers ignore keep, since both end by closing the connection.
    if (res.stream) {
      open_stream(std::move(res));
      return;
    }
    if (res.drop) {
      // Announces a body and then cuts the connection before it.
      auto message = std::make_shared<http::response<http::empty_body>>(
          static_cast<http::status>(res.status), 11);
      fill_headers(*message, res);
      message->set(http::field::content_length, "1");
      // An asynchronous write only refers to its message and serializer, so the handler captures
      // both to keep them alive.
      auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*message);
      http::async_write_header(stream_, *serializer,
                               [self = this->shared_from_this(), message, serializer](
                                   beast::error_code, std::size_t) { self->shut(); });
      return;
    }
    auto message = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(res.status), 11);
    fill_headers(*message, res);
    if (req_.method != "HEAD") message->body() = std::move(res.body);
    message->keep_alive(keep);
    // Derives Content-Length from the body, so it must come after the body is filled.
    message->prepare_payload();
    arm(engine_.limits.write_timeout);
    http::async_write(
        stream_, *message,
        [self = this->shared_from_this(), message, keep](beast::error_code ec, std::size_t) {
          self->timer_.cancel();
          // Starting nothing more releases the last reference, and the socket closes with the
          // connection.
          if (ec || self->timed_out_) return;
          if (!keep) {
            self->shut();
            return;
          }
          // Only now is the next request read, so pipelined requests are answered one at a time
          // and in order.
          self->read_request();
        });
  }

  // Half-closes, then reads and drops what the peer still sends (the rest of a body refused for
  // its size, say), so the answer is not lost to the reset the kernel sends when a socket closes
  // with unread bytes. A peer that keeps sending past the budget, or goes quiet, is cut off.
  void shut() {
    beast::error_code ec;
    beast::get_lowest_layer(stream_).shutdown(tcp::socket::shutdown_send, ec);
    // Fixed once for the whole linger; the timers in drain are cut to what is left of it.
    linger_until_ = std::chrono::steady_clock::now() + kLingerTime;
    drain();
  }

  void drain() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        linger_until_ - std::chrono::steady_clock::now());
    if (left.count() <= 0 || drained_ > kLingerBytes) {
      beast::error_code ignored;
      beast::get_lowest_layer(stream_).close(ignored);
      return;
    }
    // With 4000 ms left the wait is 1000 ms, with 300 ms left it is 300 ms, so the last round
    // cannot overrun the deadline.
    arm(std::min(left, kLingerIdle));
    buffer_.consume(buffer_.size());
    // Reads below any TLS layer, because the bytes are thrown away and need no decryption.
    beast::get_lowest_layer(stream_).async_read_some(
        buffer_.prepare(65536),
        [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
          self->timer_.cancel();
          if (ec || self->timed_out_) return;
          self->drained_ += n;
          self->drain();
        });
  }

  // A long-lived answer: the headers, then the source's frames as they come, a keep-alive frame
  // when none came for the idle interval, until the source ends or the peer goes away.
  void open_stream(Response res) {
    // Stored before the headers are written, so the destructor calls closed even if that write
    // fails.
    source_ = std::move(res.stream);
    idle_frame_ = std::move(res.stream_idle_frame);
    idle_interval_ = res.stream_idle_interval;
    auto message = std::make_shared<http::response<http::empty_body>>(
        static_cast<http::status>(res.status), 11);
    fill_headers(*message, res);
    message->chunked(true);
    auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*message);
    http::async_write_header(
        stream_, *serializer,
        [self = this->shared_from_this(), message, serializer](beast::error_code ec, std::size_t) {
          if (ec) return;
          self->watch_peer();
          // The source may hold the callback for as long as it lives; a shared pointer there would
          // make connection and source keep each other alive.
          std::weak_ptr<Connection> weak = self;
          auto executor = self->stream_.get_executor();
          self->source_->open([weak, executor] {
            // wake may come from any thread, so it only posts; the flush itself runs on the
            // strand.
            net::post(executor, [weak] {
              if (auto connection = weak.lock()) connection->flush_stream();
            });
          });
          // Picks up frames that were waiting before the source had a wake to call.
          self->flush_stream();
        });
  }

  // Reads from a streaming connection only to learn when the peer closes it.
  void watch_peer() {
    // The bytes are not committed, so each read reuses the same space and the buffer does not
    // grow.
    stream_.async_read_some(peer_buffer_.prepare(512),
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) {
                                self->stream_ended_ = true;
                                self->timer_.cancel();
                                beast::error_code ignored;
                                beast::get_lowest_layer(self->stream_).close(ignored);
                                return;
                              }
                              (void)n;
                              self->watch_peer();
                            });
  }

  void flush_stream() {
    // Writes on one stream must not overlap. Frames that come during a write stay in the source
    // until the write's handler calls this again.
    if (writing_ || stream_ended_) return;
    std::string frames;
    const bool open = source_->frames(frames);
    if (frames.empty() && open) {
      arm_idle_frame();
      return;
    }
    if (frames.empty() && !open) {
      end_stream();
      return;
    }
    // A source may end while handing over its last frames; they go out first, and the write's
    // handler then ends the stream.
    write_frames(std::make_shared<std::string>(std::move(frames)), open);
  }

  void write_frames(std::shared_ptr<std::string> frames, bool open) {
    writing_ = true;
    // Stops the idle timer during the write; flush_stream sets it again once nothing is waiting.
    timer_.cancel();
    net::async_write(
        stream_, http::make_chunk(net::buffer(*frames)),
        [self = this->shared_from_this(), frames, open](beast::error_code ec, std::size_t) {
          self->writing_ = false;
          if (ec) return;
          if (!open) {
            self->end_stream();
            return;
          }
          self->flush_stream();
        });
  }

  void arm_idle_frame() {
    // Replaces an earlier wait, so a wake that brought no frames restarts the interval instead of
    // adding a timer.
    timer_.expires_after(idle_interval_);
    timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (ec || self->writing_ || self->stream_ended_) return;
      // The idle frame must not be empty, because a chunk of size zero ends a chunked body. The
      // write's handler flushes again, which arms the next idle wait.
      self->write_frames(std::make_shared<std::string>(self->idle_frame_), true);
    });
  }

  void end_stream() {
    // Set before the write, so a late wake or idle timer cannot put a chunk after the last one.
    stream_ended_ = true;
    timer_.cancel();
    // The closing chunk lets the peer tell a finished stream from a broken connection.
    net::async_write(stream_, http::make_chunk_last(),
                     [self = this->shared_from_this()](beast::error_code, std::size_t) {
                       beast::error_code ignored;
                       beast::get_lowest_layer(self->stream_).close(ignored);
                     });
  }

  Stream stream_;
  Engine& engine_;
  const Router& router_;
  net::steady_timer timer_;
  // Over the connection limit: answered with 503 and not counted in the engine.
  bool refused_;
  bool timed_out_ = false;
  bool keep_alive_ = false;
  // Bytes read beyond one request stay here for the next.
  beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  std::shared_ptr<BodyDecoder> decoder_;
  Request req_;
  // What the router's guard set for the current request, kept so that refusals and failed handlers
  // can carry it.
  Response guarded_;
  std::string remote_;
  std::size_t drained_ = 0;
  std::chrono::steady_clock::time_point linger_until_;
  std::shared_ptr<StreamSource> source_;
  std::string idle_frame_;
  std::chrono::milliseconds idle_interval_{15000};
  beast::flat_buffer peer_buffer_;
  // True while a chunk is being written; flush_stream and the idle timer both check it.
  bool writing_ = false;
  bool stream_ended_ = false;
};

}  // namespace

void HttpServer::Engine::accept(tcp::acceptor& acceptor, const Router& router) {
  acceptor.async_accept(
      net::make_strand(ioc), [this, &acceptor, &router](beast::error_code ec, tcp::socket socket) {
        if (stopped) return;
        if (!ec) {
          beast::error_code ignored;
          // Answers go out whole at once: with Nagle's algorithm on, the last segment of an
          // answer waits for the client's delayed acknowledgement, about 40 ms a request.
          socket.set_option(tcp::no_delay(true), ignored);
          // A connection over the limit is still accepted, so that it can be told 503. With a
          // limit of 2 and two open, the third is refused and leaves the count at 2.
          const bool refused = open.load() >= limits.max_connections;
          if (!refused) ++open;
          if (tls) {
            std::make_shared<Connection<ssl::stream<tcp::socket>>>(
                ssl::stream<tcp::socket>(std::move(socket), *tls), *this, router, refused)
                ->start();
          } else {
            std::make_shared<Connection<tcp::socket>>(std::move(socket), *this, router, refused)
                ->start();
          }
        }
        // Each call accepts one connection, so the handler has to start the next accept.
        accept(acceptor, router);
      });
}

HttpServer::HttpServer(ServerLimits limits, ExceptionHandler on_exception, std::size_t io_threads,
                       std::size_t workers)
    : engine_(std::make_unique<Engine>(limits, std::move(on_exception), io_threads, workers)) {}

HttpServer::~HttpServer() { stop(); }

// Builds the context aside and stores it only after both files loaded, so a failure leaves the
// earlier setting in place and puts the reason in error.
bool HttpServer::use_tls(const TlsFiles& files, std::string& error) {
  try {
    ssl::context context(ssl::context::tls_server);
    // Leaves TLS 1.2 and later.
    context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                        ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    context.use_certificate_chain_file(files.cert);
    context.use_private_key_file(files.key, ssl::context::pem);
    engine_->tls.emplace(std::move(context));
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

// Binds to the loopback address only. Port 0 lets the system choose, which is why the bound port
// is returned; -1 means failure. The router is held by reference and must outlive the connections.
int HttpServer::listen(const Router& router, int port) {
  try {
    auto acceptor = std::make_unique<tcp::acceptor>(engine_->ioc);
    const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"),
                                 static_cast<unsigned short>(port));
    acceptor->open(endpoint.protocol());
    acceptor->set_option(net::socket_base::reuse_address(true));
    acceptor->bind(endpoint);
    acceptor->listen(net::socket_base::max_listen_connections);
    const int bound = acceptor->local_endpoint().port();
    engine_->accept(*acceptor, router);
    engine_->acceptors.push_back(std::move(acceptor));
    return bound;
  } catch (const std::exception&) {
    return -1;
  }
}

void HttpServer::trust_proxies(std::vector<std::string> addresses) {
  engine_->trusted_proxies = std::move(addresses);
}

// Call after listen: run returns at once when the context has no work, and the threads would end.
void HttpServer::start() {
  for (std::size_t i = 0; i < engine_->io_thread_count; ++i) {
    engine_->threads.emplace_back([this] { engine_->ioc.run(); });
  }
}

void HttpServer::stop() {
  // The exchange lets one caller through, so the destructor can call stop again after an explicit
  // one. An I/O thread must not call it, as it would join itself.
  if (!engine_ || engine_->stopped.exchange(true)) return;
  net::post(engine_->ioc, [this] {
    for (auto& acceptor : engine_->acceptors) {
      beast::error_code ignored;
      acceptor->close(ignored);
    }
  });
  engine_->ioc.stop();
  for (auto& thread : engine_->threads) thread.join();
  // Waits for handlers already posted; the I/O threads have ended by then, so their answers are no
  // longer written.
  engine_->pool.join();
}

// Includes streaming and lingering connections, but not those refused at the limit.
std::size_t HttpServer::open_connections() const { return engine_->open.load(); }

}  // namespace quoma::service
