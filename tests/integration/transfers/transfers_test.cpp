/*
 * Runs uploads and downloads against a loopback HTTPS server and checks both the answer and what
 * reached the server. Tests with TransferCalls go through the service, which answers downloads as
 * base64; those with DirectDownloads use the transfer client itself, which returns the raw bytes
 * and reports progress through hooks. An empty request list on the server shows that a call was
 * refused before any request was sent. Where a limit is tested, the cases lie exactly on it and
 * one byte above.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "src/util/base64.hpp"
#include "tests/integration/transfers/transfer_test_support.hpp"

namespace quoma::transfers::testing {
namespace {

class TransfersTest : public ::testing::Test {
 protected:
  // Made once for the whole suite, because each set of certificates takes several runs of the
  // openssl tool. The tests get only const access, so they cannot disturb one another through it.
  static void SetUpTestSuite() { certs_ = new TestCertificates(); }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }

  std::string ca() const { return certs_->ca_pem(); }
  const TestCertificates& certs() const { return *certs_; }

  static TestCertificates* certs_;
};
TestCertificates* TransfersTest::certs_ = nullptr;

TEST_F(TransfersTest, UploadSucceedsOnlyFor2xxAndNeverFollowsRedirects) {
  // Atomic because the test thread changes it while the server's thread reads it in the responder.
  std::atomic<int> status{200};
  LoopbackHttpsServer server(certs(), [&](Connection& c, const SeenRequest&) {
    // Each answer carries a Location, so a client that followed redirects would send a further
    // request and upset the count below.
    c.write(response(status, "ignored", "Location: /elsewhere\r\n"));
  });
  const std::string ca_pem = ca();
  TransferCalls calls(test_settings(ca_pem));
  std::size_t expected_requests = 0;
  for (const int code : {200, 201, 204, 301, 302, 307, 304, 403, 500}) {
    status = code;
    const auto r = calls.upload(server.url(), "AAAA", "application/octet-stream");
    ++expected_requests;
    if (code < 300) {
      EXPECT_TRUE(r.ok()) << code;
    } else {
      EXPECT_EQ(error_of(r), ErrorCode::transfer_failed) << code;
    }
    // One request per call also shows that a failed upload, such as the one answered with 500, is
    // not tried again.
    EXPECT_EQ(server.requests().size(), expected_requests) << code;
  }
}

TEST_F(TransfersTest, UploadRequestHasExactlyTheDeclaredShape) {
  LoopbackHttpsServer server(certs(),
                             [](Connection& c, const SeenRequest&) { c.write(response(201)); });
  const std::string ca_pem = ca();
  TransferCalls calls(test_settings(ca_pem));
  // The body travels decoded: 2 MiB are 2097152 bytes on the wire, while their base64 text has
  // 2796204. The size also forces the server to read the body in several pieces.
  const std::string body(2 << 20, '\x5a');
  ASSERT_TRUE(calls
                  .upload(server.url("/a/b?sig=1"), util::base64_encode(std::string_view(body)),
                          "image/png")
                  .ok());
  ASSERT_EQ(server.requests().size(), 1u);
  // Copied, because requests() returns a temporary that is gone after this statement.
  const SeenRequest seen = server.requests().front();
  EXPECT_EQ(seen.method, "PUT");
  EXPECT_EQ(seen.target, "/a/b?sig=1");
  EXPECT_EQ(seen.version, "HTTP/1.1");
  // Comparing the whole list means that an additional offer of h2 would fail the test.
  EXPECT_EQ(seen.offered_protocols, std::vector<std::string>{"http/1.1"});
  ASSERT_TRUE(seen.header("content-type"));
  EXPECT_EQ(*seen.header("content-type"), "image/png");
  ASSERT_TRUE(seen.header("accept"));
  EXPECT_EQ(*seen.header("accept"), "*/*");
  // Guards against a default accept header being sent beside the chosen one; header() alone would
  // show just the first.
  EXPECT_EQ(seen.count("accept"), 1u);
  ASSERT_TRUE(seen.header("content-length"));
  EXPECT_EQ(*seen.header("content-length"), std::to_string(body.size()));
  // HTTP libraries may add headers such as these on their own, so their absence has to be checked
  // one by one.
  EXPECT_FALSE(seen.header("user-agent"));
  EXPECT_FALSE(seen.header("transfer-encoding"));
  EXPECT_FALSE(seen.header("expect"));
  EXPECT_FALSE(seen.header("cookie"));
  EXPECT_FALSE(seen.header("authorization"));
  EXPECT_EQ(seen.body, body);
}

TEST_F(TransfersTest, MimeIsSentAsGivenOrRefusedBeforeSending) {
  LoopbackHttpsServer server(certs(),
                             [](Connection& c, const SeenRequest&) { c.write(response(200)); });
  const std::string ca_pem = ca();
  TransferCalls calls(test_settings(ca_pem));

  // A line feed or carriage return would end the header line early and let the rest pass as a new
  // header. DEL, 0x7f, is refused as a control character as well.
  EXPECT_EQ(error_of(calls.upload(server.url(), "AAAA", "a\nb")), ErrorCode::transfer_failed);
  EXPECT_EQ(error_of(calls.upload(server.url(), "AAAA", "a\rb")), ErrorCode::transfer_failed);
  EXPECT_EQ(error_of(calls.upload(server.url(), "AAAA", "a\x7f")), ErrorCode::transfer_failed);
  EXPECT_TRUE(server.requests().empty());

  // Empty data is a valid upload of length 0, and an empty type still yields a content-type
  // header, with an empty value.
  ASSERT_TRUE(calls.upload(server.url(), "", "").ok());
  // A tab and bytes outside ASCII are allowed and must arrive unchanged; \xc3\xa9 is one UTF-8
  // letter.
  ASSERT_TRUE(calls.upload(server.url(), "AAAA", "text/plain;\tcharset=\xc3\xa9").ok());
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].count("content-type"), 1u);
  EXPECT_EQ(*seen[0].header("content-type"), "");
  EXPECT_EQ(*seen[0].header("content-length"), "0");
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(*seen[1].header("content-type"), "text/plain;\tcharset=\xc3\xa9");
}

TEST_F(TransfersTest, AddressAndDataAreCheckedBeforeAnythingIsSent) {
  LoopbackHttpsServer server(certs(),
                             [](Connection& c, const SeenRequest&) { c.write(response(200)); });
  const std::string ca_pem = ca();
  TransferCalls calls(test_settings(ca_pem));
  const std::string port = std::to_string(server.port());
  // The cases are a plain http address, text without a scheme, a user, a password, an empty user
  // and password around a colon, a missing host and a port above 65535.
  for (const std::string& url :
       {"http://127.0.0.1:" + port + "/x", std::string("not a url"),
        "https://u@127.0.0.1:" + port + "/", "https://:p@127.0.0.1:" + port + "/",
        "https://:@127.0.0.1:" + port + "/", std::string("https://"),
        std::string("https://h:99999/")}) {
    // "Zg" is itself bad base64 for lack of padding, so getting the address error shows that the
    // address is checked first.
    EXPECT_EQ(error_of(calls.upload(url, "Zg", "")), ErrorCode::invalid_transfer_url) << url;
    EXPECT_EQ(error_of(calls.download(url)), ErrorCode::invalid_transfer_url) << url;
  }
  // In order: missing padding, a trailing line feed, a space inside, too much padding and the
  // URL-safe alphabet. Decoding is strict and repairs none of them.
  for (const char* data : {"Zg", "Zm9v\n", "Zm 9v", "Zm9v====", "-_=="}) {
    EXPECT_EQ(error_of(calls.upload(server.url(), data, "")), ErrorCode::invalid_transfer_data)
        << data;
  }
  EXPECT_TRUE(server.requests().empty());
  // The scheme is matched without regard to case. The next line has an empty user without a colon,
  // which is accepted, unlike ":@" above.
  EXPECT_TRUE(calls.upload("HTTPS://127.0.0.1:" + port + "/x", "Zm9v", "").ok());
  EXPECT_TRUE(calls.upload("https://@127.0.0.1:" + port + "/x", "Zm9v", "").ok());
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(TransfersTest, DownloadAnswersTheBodyAsPaddedBase64) {
  std::string body;
  LoopbackHttpsServer server(
      certs(), [&](Connection& c, const SeenRequest&) { c.write(response(200, body)); });
  const std::string ca_pem = ca();
  TransferCalls calls(test_settings(ca_pem));
  // Covers the padding forms: "abc" fills one group of three and needs none, "abcd" leaves one
  // byte and gets "==", and two bytes get "=". The explicit length 2 keeps the leading zero byte,
  // at which a C string would end.
  for (const auto& [content, text] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {std::string("\0\xff", 2), "AP8="}}) {
    body = content;
    const auto r = calls.download(server.url());
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(r.value(), text);
  }
  const SeenRequest seen = server.requests().front();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(*seen.header("accept"), "*/*");
  EXPECT_FALSE(seen.header("user-agent"));
  EXPECT_FALSE(seen.header("content-type"));
}

TEST_F(TransfersTest, DownloadFailsOnBadStatusesAndCutBodies) {
  std::string reply;
  LoopbackHttpsServer server(certs(), [&](Connection& c, const SeenRequest&) { c.write(reply); });
  const std::string ca_pem = ca();
  TransferCalls calls(test_settings(ca_pem));
  // 204 has no content and 299 is the top of the range, so success covers more than the common
  // 200.
  for (const int status : {204, 299}) {
    reply = response(status);
    EXPECT_TRUE(calls.download(server.url()).ok()) << status;
  }
  for (const int status : {301, 304, 404, 500}) {
    reply = response(status, "body", "Location: /x\r\n");
    EXPECT_EQ(error_of(calls.download(server.url())), ErrorCode::transfer_failed) << status;
  }
  // Announces 10 bytes but sends the 5 of "short" before closing; the partial body must not pass
  // as a success.
  reply = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nshort";
  EXPECT_EQ(error_of(calls.download(server.url())), ErrorCode::transfer_failed);
}

TEST_F(TransfersTest, DownloadRefusesAnAnnouncedLengthOverTheLimitWithoutReadingIt) {
  LoopbackHttpsServer server(certs(), [](Connection& c, const SeenRequest&) {
    // 536870913 is 512 MiB plus one byte. No body follows and the connection stays open, so a
    // client that waited for data would get nowhere.
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 536870913\r\n\r\n");
    c.wait_for_close();
  });
  const std::string ca_pem = ca();
  TransferCalls calls(test_settings(ca_pem));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(calls.download(server.url())), ErrorCode::transfer_too_large);
  // The 10 s bound lies well below the 20 s timeout of test_settings, so a refusal by timeout
  // would not pass.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// Builds a chunked reply with one chunk per size. A size of 400 is written as hex 190, then 400
// letters and a line end. Sizes must not be 0, since a chunk of length zero ends the body.
std::string chunked(const std::vector<std::size_t>& frames) {
  std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (const std::size_t size : frames) {
    std::ostringstream head;
    head << std::hex << size << "\r\n";
    out += head.str() + std::string(size, 'x') + "\r\n";
  }
  return out + "0\r\n\r\n";
}

TEST_F(TransfersTest, DownloadLimitHoldsForAnnouncedAndChunkedBodies) {
  std::string reply;
  LoopbackHttpsServer server(certs(), [&](Connection& c, const SeenRequest&) { c.write(reply); });
  const std::string ca_pem = ca();
  net::TransferSettings settings = test_settings(ca_pem);
  // The limit is inclusive: 1000 bytes pass and 1001 fail, for announced and chunked bodies alike.
  settings.max_body_bytes = 1000;
  TransferCalls calls(settings);

  reply = response(200, std::string(1000, 'x'));
  ASSERT_TRUE(calls.download(server.url()).ok());
  reply = response(200, std::string(1001, 'x'));
  EXPECT_EQ(error_of(calls.download(server.url())), ErrorCode::transfer_too_large);
  reply = chunked({400, 400, 200});
  const auto exact = calls.download(server.url());
  ASSERT_TRUE(exact.ok());
  // The service answers in base64, so the text is decoded before its size is compared with the
  // limit.
  EXPECT_EQ(util::base64_decode(exact.value())->size(), 1000u);
  // The chunks add up to 1001, and no total is announced, so the excess shows only in the third
  // chunk.
  reply = chunked({400, 400, 201});
  EXPECT_EQ(error_of(calls.download(server.url())), ErrorCode::transfer_too_large);
}

TEST_F(TransfersTest, AServerThatStallsAfterTheHeadFailsAtTheTimeLimit) {
  LoopbackHttpsServer server(certs(), [](Connection& c, const SeenRequest&) {
    // Four of 100 announced bytes arrive and then nothing, with the connection left open, so only
    // the time limit can end the download.
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
    c.wait_for_close();
  });
  const std::string ca_pem = ca();
  net::TransferSettings settings = test_settings(ca_pem);
  settings.timeout_ms = 1000;
  TransferCalls calls(settings);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(calls.download(server.url())), ErrorCode::transfer_failed);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // The lower bound shows that the failure came from the 1000 ms limit and not from an earlier
  // error; 900 leaves some slack for timing.
  EXPECT_GE(elapsed, std::chrono::milliseconds(900));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(TransfersTest, ProductionRootsDoNotTrustTheTestAuthority) {
  LoopbackHttpsServer server(certs(),
                             [](Connection& c, const SeenRequest&) { c.write(response(200)); });
  net::TransferSettings settings = test_settings(ca());
  // Replaces only the roots, so the rest of the setup equals that of the tests that succeed and
  // the failure can be put down to trust.
  settings.trusted_roots = net::default_transfer_settings().trusted_roots;
  // Without this check an empty set of roots would make the calls fail as well, and the test would
  // prove nothing.
  ASSERT_NE(settings.trusted_roots.find("BEGIN CERTIFICATE"), std::string_view::npos);
  TransferCalls calls(settings);
  EXPECT_EQ(error_of(calls.download(server.url())), ErrorCode::transfer_failed);
  EXPECT_EQ(error_of(calls.upload(server.url(), "AAAA", "")), ErrorCode::transfer_failed);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(TransfersTest, ProxyComesFromTheEnvironmentInItsOrderAndNoProxyBypassesIt) {
  LoopbackHttpsServer server(certs(),
                             [](Connection& c, const SeenRequest&) { c.write(response(200)); });
  // Both stubs refuse to tunnel, so a download through them fails, and their target lists show
  // which one was asked.
  ConnectStub first;
  ConnectStub second;
  const std::string ca_pem = ca();
  const std::string target = "CONNECT 127.0.0.1:" + std::to_string(server.port());

  // Each variable points to a stub, so the target lists reveal that HTTPS_PROXY wins over
  // https_proxy and ALL_PROXY.
  TransferCalls preferred(test_settings(
      ca_pem,
      {{"HTTPS_PROXY", first.url()}, {"https_proxy", second.url()}, {"ALL_PROXY", second.url()}}));
  EXPECT_EQ(error_of(preferred.download(server.url())), ErrorCode::transfer_failed);
  EXPECT_EQ(first.targets(), std::vector<std::string>{target});
  EXPECT_TRUE(second.targets().empty());

  // An empty HTTPS_PROXY counts as not set, so the choice falls through to all_proxy.
  TransferCalls fallback(test_settings(ca_pem, {{"HTTPS_PROXY", ""}, {"all_proxy", second.url()}}));
  EXPECT_EQ(error_of(fallback.download(server.url())), ErrorCode::transfer_failed);
  EXPECT_EQ(second.targets(), std::vector<std::string>{target});

  TransferCalls bypass(
      test_settings(ca_pem, {{"HTTPS_PROXY", first.url()}, {"no_proxy", "127.0.0.1"}}));
  EXPECT_TRUE(bypass.download(server.url()).ok());
  // Still the one entry from the first download: the bypassing client went straight to the server,
  // whose single request is its own.
  EXPECT_EQ(first.targets().size(), 1u);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(TransfersTest, TransfersWorkThroughATunnellingProxy) {
  LoopbackHttpsServer server(
      certs(), [](Connection& c, const SeenRequest&) { c.write(response(200, "via proxy")); });
  // The proxy only passes bytes on, so TLS still runs between client and server and the test
  // certificate is checked as usual.
  ConnectStub proxy(/*tunnel=*/true);
  const std::string ca_pem = ca();
  TransferCalls calls(test_settings(ca_pem, {{"HTTPS_PROXY", proxy.url()}}));
  const auto downloaded = calls.download(server.url());
  ASSERT_TRUE(downloaded.ok());
  EXPECT_EQ(downloaded.value(), util::base64_encode(std::string_view("via proxy")));
  EXPECT_TRUE(calls.upload(server.url(), "AAAA", "").ok());
  // Two transfers mean two CONNECTs, since each response closes its connection and the tunnel ends
  // with it.
  EXPECT_EQ(proxy.targets().size(), 2u);
  EXPECT_EQ(server.requests().size(), 2u);
}

// What a download's progress hooks saw, in the order they ran.
struct ProgressLog {
  int started_calls = 0;
  // Empty both before the start hook runs and when no length was announced; started_calls tells
  // the two apart.
  std::optional<std::uint64_t> announced;
  std::vector<std::size_t> chunks;
  bool received_before_started = false;
  bool ran_on_other_thread = false;

  // The hooks hold a pointer to this log, so it has to outlive the download and must not move.
  // Call this on the thread that will run the download, as that thread's id is the one compared
  // against.
  net::DownloadProgress hooks() {
    const std::thread::id caller = std::this_thread::get_id();
    return {[this, caller](std::optional<std::uint64_t> length) {
              ++started_calls;
              announced = length;
              ran_on_other_thread |= std::this_thread::get_id() != caller;
            },
            [this, caller](std::size_t length) {
              received_before_started |= started_calls == 0;
              chunks.push_back(length);
              ran_on_other_thread |= std::this_thread::get_id() != caller;
            }};
  }
  std::size_t received_total() const {
    std::size_t total = 0;
    for (const std::size_t size : chunks) total += size;
    return total;
  }
};

// A client with a body limit of the test's choosing, downloading straight from a loopback server
// that answers each request with the reply given to the download.
class DirectDownloads {
 public:
  DirectDownloads(const TestCertificates& certs, const std::string& ca_pem,
                  std::uint64_t max_body_bytes)
      : server_(certs, [this](Connection& c, const SeenRequest&) { c.write(reply_); }),
        client_(make_client(ca_pem, max_body_bytes)),
        url_(net::parse_https_url(server_.url()).value()) {}

  Result<std::string> download(std::string reply, const net::DownloadProgress& progress = {}) {
    // Set before the request goes out, because the responder reads it on the server's thread.
    reply_ = std::move(reply);
    return client_.download(url_, progress);
  }

 private:
  // Static because it runs in the constructor's initialiser list, before the object is complete.
  static net::TransferClient make_client(const std::string& ca_pem, std::uint64_t max_body_bytes) {
    net::TransferSettings settings = test_settings(ca_pem);
    settings.max_body_bytes = max_body_bytes;
    return net::TransferClient::make(settings).value();
  }

  // The order of these members matters: the server's destructor joins the thread that reads
  // reply_, so reply_ has to be destroyed after it. url_ comes after the server because it needs
  // the port.
  std::string reply_;
  LoopbackHttpsServer server_;
  net::TransferClient client_;
  net::HttpsUrl url_;
};

TEST_F(TransfersTest, DownloadProgressAnnouncesTheLengthThenEveryChunkBeforeReturning) {
  struct Case {
    const char* name;
    std::string reply;
    std::optional<std::uint64_t> announced;
    std::size_t body_size;
  };
  // An empty body announces 0, which is not the same as announcing nothing: the chunked case gives
  // nullopt, with 400 + 70000 + 200 = 70600 bytes received.
  const std::vector<Case> cases = {
      {"empty body", response(200), 0, 0},
      {"announced body", response(200, std::string(300000, 'y')), 300000, 300000},
      {"body exactly at the limit", response(206, std::string(400000, 'z')), 400000, 400000},
      {"chunked body", chunked({400, 70000, 200}), std::nullopt, 70600},
  };
  const std::string ca_pem = ca();
  DirectDownloads downloads(certs(), ca_pem, 400000);
  for (const Case& c : cases) {
    ProgressLog log;
    const auto downloaded = downloads.download(c.reply, log.hooks());
    ASSERT_TRUE(downloaded.ok()) << c.name;
    // The client returns the body itself and not base64, so the sizes can be compared directly.
    EXPECT_EQ(downloaded.value().size(), c.body_size) << c.name;
    EXPECT_EQ(log.started_calls, 1) << c.name;
    EXPECT_EQ(log.announced, c.announced) << c.name;
    EXPECT_FALSE(log.received_before_started) << c.name;
    // Only the sum is checked, because how a body is split into chunks depends on how the bytes
    // arrive.
    EXPECT_EQ(log.received_total(), c.body_size) << c.name;
    EXPECT_FALSE(log.ran_on_other_thread) << c.name;
  }
}

TEST_F(TransfersTest, DownloadProgressStaysSilentForAnswersThatAreRefused) {
  struct Case {
    const char* name;
    std::string reply;
    ErrorCode error;
  };
  // The server error also has a body over the limit of 1000, yet it counts as transfer_failed: the
  // status decides before the length. The second case sends only four bytes, so it can be refused
  // only for its announced length.
  const std::vector<Case> cases = {
      {"announced length over the limit", response(200, std::string(1001, 'x')),
       ErrorCode::transfer_too_large},
      {"announced length far over the limit",
       "HTTP/1.1 200 OK\r\nContent-Length: 536870913\r\nConnection: close\r\n\r\nxxxx",
       ErrorCode::transfer_too_large},
      {"redirect", response(302, "moved", "Location: /x\r\n"), ErrorCode::transfer_failed},
      {"not found", response(404, "missing"), ErrorCode::transfer_failed},
      {"server error", response(500, std::string(1001, 'e')), ErrorCode::transfer_failed},
  };
  const std::string ca_pem = ca();
  DirectDownloads downloads(certs(), ca_pem, 1000);
  for (const Case& c : cases) {
    ProgressLog log;
    EXPECT_EQ(error_of(downloads.download(c.reply, log.hooks())), c.error) << c.name;
    // Refusal has to come before the first hook, so that a caller never shows progress for a body
    // it will not get.
    EXPECT_EQ(log.started_calls, 0) << c.name;
    EXPECT_TRUE(log.chunks.empty()) << c.name;
  }
}

TEST_F(TransfersTest, AProgressHookThatThrowsFailsTheDownloadAndStopsReading) {
  const std::string ca_pem = ca();
  DirectDownloads downloads(certs(), ca_pem, net::kMaxTransferBytes);
  const std::string reply = chunked({400, 400, 200});

  int received_calls = 0;
  // The start hook may be left empty, as here, and is then skipped.
  const net::DownloadProgress throwing_received{nullptr, [&](std::size_t) {
                                                  ++received_calls;
                                                  throw std::runtime_error("progress sink gone");
                                                }};
  EXPECT_EQ(error_of(downloads.download(reply, throwing_received)), ErrorCode::transfer_failed);
  // The reply has three chunks, so a count of one shows that nothing more was delivered after the
  // throw.
  EXPECT_EQ(received_calls, 1);

  received_calls = 0;
  // Throws an int, so catching only std::exception would let it escape from the download.
  const net::DownloadProgress throwing_started{[](std::optional<std::uint64_t>) { throw 7; },
                                               [&](std::size_t) { ++received_calls; }};
  EXPECT_EQ(error_of(downloads.download(reply, throwing_started)), ErrorCode::transfer_failed);
  // The start hook runs before any data is passed on, so its failure leaves the receive hook
  // uncalled.
  EXPECT_EQ(received_calls, 0);

  // The same client must work again after two aborted downloads, here without any hooks, and
  // return all 400 + 400 + 200 bytes.
  const auto again = downloads.download(reply);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), std::string(1000, 'x'));
}

}  // namespace
}  // namespace quoma::transfers::testing
