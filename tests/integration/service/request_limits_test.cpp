// Every limit of the HTTP layer answers with its status before the part it guards is read, and
// the service goes on answering everybody else meanwhile.
#include <zlib.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "raw_connection.h"
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

// Packs the text in a single deflate call. That works because the output buffer is sized from
// deflateBound, so Z_FINISH never runs out of room; a smaller buffer would need a loop. Adding 16
// to the window bits asks zlib for a gzip wrapper instead of its own.
std::string gzip(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

class RequestLimitsTest : public ServiceTest {
 protected:
  // A derived suite's arguments replace this default list and are not added to it, so each one
  // repeats --no-sign-in-limits.
  explicit RequestLimitsTest(std::vector<std::string> arguments = {"--no-sign-in-limits"})
      : ServiceTest(std::move(arguments)) {}

  int port() const { return port_of(service_.url()); }

  // The service answers an ordinary request from another client.
  void expect_still_answering() {
    // call() opens a connection of its own, so this holds only if the service is not blocked by
    // the raw connection the test still has open.
    const Answer answer = call("GET", api("/auth/session"));
    EXPECT_EQ(answer.status, 200) << "the service stopped answering others";
  }

  // Each line in `extra` must bring its own line end; the final one added here is the blank line
  // that closes the headers.
  std::string post_head(const std::string& path, const std::string& extra) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           extra + "\r\n";
  }
};

TEST_F(RequestLimitsTest, TooManyHeadersAre431) {
  RawConnection held(port());
  std::string request = "GET /auth/session HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // With Host this makes 102 headers but only about 1.6 KB, so the refusal comes from their number
  // and not from their size.
  for (int i = 0; i < 101; ++i) request += "X-Filler-" + std::to_string(i) + ": x\r\n";
  ASSERT_TRUE(held.send_all(request + "\r\n"));
  EXPECT_EQ(held.read_status(), 431);
  expect_still_answering();
}

TEST_F(RequestLimitsTest, OversizedHeadersAre431) {
  RawConnection held(port());
  // The opposite case: just two headers, one of them with a 20 KiB value.
  ASSERT_TRUE(held.send_all("GET /auth/session HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " +
                            std::string(20 * 1024, 'a') + "\r\n\r\n"));
  EXPECT_EQ(held.read_status(), 431);
  expect_still_answering();
}

TEST_F(RequestLimitsTest, AnOverlongRequestLineIs414) {
  RawConnection held(port());
  ASSERT_TRUE(held.send_all("GET /auth/session?pad=" + std::string(9 * 1024, 'a') +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_EQ(held.read_status(), 414);
  expect_still_answering();
}

TEST_F(RequestLimitsTest, AnAnnouncedBodyOverTheRoutesLimitIs413BeforeItIsSent) {
  RawConnection held(port());
  // No body byte follows, so an answer can rest only on the announced length.
  ASSERT_TRUE(held.send_all(post_head("/auth/otp/request", "Content-Length: 10000000\r\n")));
  EXPECT_EQ(held.read_status(), 413);
  expect_still_answering();
}

TEST_F(RequestLimitsTest, AClientThatSendsItsWholeBodyBeforeReadingStillReadsThe413) {
  // Most clients write a request whole before they read: the service answers the push's 413 at
  // its headers, then takes in and drops the rest of the body so its answer is not lost to a reset.
  RawConnection held(port());
  // The loop sends 96 pieces of 64 KiB, exactly the announced 6 MiB. The pause after each piece
  // spreads the sending out, so a service that closed right after its early answer would make a
  // later send fail.
  const std::size_t size = 6 * 1024 * 1024;
  ASSERT_TRUE(held.send_all(post_head("/v1/sync/push?protocol=2&build=b1",
                                      "Content-Length: " + std::to_string(size) + "\r\n")));
  const std::string piece(64 * 1024, ' ');
  for (std::size_t sent = 0; sent < size; sent += piece.size()) {
    ASSERT_TRUE(held.send_all(piece)) << "the service cut the body off after " << sent << " bytes";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(held.read_status(), 413);
  expect_still_answering();
}

TEST_F(RequestLimitsTest, AChunkedBodyIsCountedAsItArrives) {
  RawConnection held(port());
  ASSERT_TRUE(held.send_all(
      post_head("/v1/sync/push?protocol=2&build=b1", "Transfer-Encoding: chunked\r\n")));
  // The size line is hexadecimal: 10000 is 65536 bytes. 56 chunks make exactly 3.5 MiB, so the
  // 57th goes over the limit.
  const std::string chunk = std::string("10000\r\n") + std::string(0x10000, ' ') + "\r\n";
  // 4 MiB of a push limited to 3.5 MiB, and the body never ends: the answer cannot wait for it.
  bool sending = true;
  // A failed send only ends the loop, since the service may close its side once it has answered;
  // read_status then decides the test.
  for (int i = 0; i < 64 && sending; ++i) sending = held.send_all(chunk);
  EXPECT_EQ(held.read_status(), 413);
  expect_still_answering();
}

TEST_F(RequestLimitsTest, AGzipBodyIsCountedAsItInflates) {
  // 254 KiB of gzip that inflates to 256 MiB, sent to a route that takes 64 KiB: the first
  // half already inflates past the limit, and the answer comes before the rest is sent.
  const std::string packed = gzip(std::string(16 * 1024 * 1024, ' '));
  // The packed body must itself fit the route's 64 KiB, or its announced length would earn the 413
  // and inflation would go untested.
  ASSERT_LT(packed.size(), 64u * 1024);
  RawConnection held(port());
  ASSERT_TRUE(
      held.send_all(post_head("/auth/otp/request", "Content-Encoding: gzip\r\nContent-Length: " +
                                                       std::to_string(packed.size()) + "\r\n") +
                    packed.substr(0, packed.size() / 2)));
  EXPECT_EQ(held.read_status(), 413);
  expect_still_answering();
}

TEST_F(RequestLimitsTest, AGzipBodyWithinTheLimitIsTaken) {
  const std::string body = R"({"email":"packed@test.local"})";
  const std::string packed = gzip(body);
  RawConnection connection(port());
  ASSERT_TRUE(connection.send_all(
      post_head("/auth/otp/request", "Content-Encoding: gzip\r\nContent-Length: " +
                                         std::to_string(packed.size()) + "\r\n") +
      packed));
  EXPECT_EQ(connection.read_status(), 200) << connection.received();
  // The mail reached the address inside the packed JSON, so the handler saw the inflated text.
  EXPECT_EQ(call("GET", api("/__test/mail?email=packed@test.local")).json()["messages"].size(), 1u);
}

TEST_F(RequestLimitsTest, ASignedUploadIsRefusedBeforeItsBodyIsRead) {
  RawConnection held(port_of(service_.objects_url()));
  // The link's max is above the announced 419430400 bytes, so the length is not what gets this
  // refused. No body is sent, and a service that waited for it would leave read_status without an
  // answer.
  ASSERT_TRUE(held.send_all(
      "PUT /o/attachments/00/00/full?expires=99999999999999&max=500000000&sig=00 HTTP/1.1\r\n"
      "Host: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
      "Content-Length: 419430400\r\n\r\n"));
  EXPECT_EQ(held.read_status(), 403) << "a 400 MiB upload with a bad signature is not read";
  expect_still_answering();
}

class RequestTimeoutsTest : public RequestLimitsTest {
 protected:
  RequestTimeoutsTest()
      : RequestLimitsTest(
            {"--no-sign-in-limits", "--idle-timeout", "300", "--header-timeout", "500"}) {}
};

TEST_F(RequestTimeoutsTest, AConnectionThatSendsNothingIs408) {
  RawConnection idle(port());
  ASSERT_TRUE(idle.connected());
  // Another client is served while the idle connection is still open, before its timeout is read.
  expect_still_answering();
  EXPECT_EQ(idle.read_status(), 408);
}

TEST_F(RequestTimeoutsTest, HeadersThatNeverEndAre408) {
  RawConnection slow(port());
  // The last header has no line end and no blank line follows, so the request stays incomplete
  // however long the service waits.
  ASSERT_TRUE(slow.send_all("GET /auth/session HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
  expect_still_answering();
  EXPECT_EQ(slow.read_status(), 408);
}

class ConnectionLimitTest : public RequestLimitsTest {
 protected:
  ConnectionLimitTest() : RequestLimitsTest({"--no-sign-in-limits", "--max-connections", "4"}) {}
};

TEST_F(ConnectionLimitTest, ConnectionsOverTheLimitAre503AndFreedPlacesServeAgain) {
  // A RawConnection cannot be copied and closes its socket when destroyed, so the vector holds
  // pointers, and dropping an element is what hangs up.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawConnection>(port()));
    // A full request and answer makes sure the service has counted the connection.
    ASSERT_TRUE(held.back()->send_all("GET /auth/session HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    ASSERT_EQ(held.back()->read_status(), 200);
  }
  RawConnection refused(port());
  ASSERT_TRUE(refused.send_all("GET /auth/session HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_EQ(refused.read_status(), 503);

  // Destroying the last connection closes its socket and leaves three of the four places taken.
  // The service notices the close in its own time, so the loop below allows up to 200 tries.
  held.pop_back();
  int status = 0;
  for (int attempt = 0; attempt < 200 && status != 200; ++attempt) {
    status = call("GET", api("/auth/session")).status;  // the freed place is seen soon
  }
  EXPECT_EQ(status, 200);
}

using ChangeStreamLimitTest = RequestLimitsTest;

TEST_F(ChangeStreamLimitTest, ASessionHoldsAtMostEightStreamsAndOthersStillAnswer) {
  const Account account = sign_in("streams");
  const Account other = sign_in("other-streams");
  // read_status returns as soon as the headers are in, so a stream that never ends does not block
  // here. The caller keeps the connection object alive to keep its stream open.
  const auto open_stream = [&](const Account& who, RawConnection& connection) {
    EXPECT_TRUE(
        connection.send_all("GET /v1/sync/stream HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Authorization: QuomaSession " +
                            who.token + "\r\n\r\n"));
    return connection.read_status();
  };
  std::vector<std::unique_ptr<RawConnection>> streams;
  for (int i = 0; i < 8; ++i) {
    streams.push_back(std::make_unique<RawConnection>(port()));
    ASSERT_EQ(open_stream(account, *streams.back()), 200) << i;
  }
  RawConnection ninth(port());
  EXPECT_EQ(open_stream(account, ninth), 503);
  RawConnection others(port());
  EXPECT_EQ(open_stream(other, others), 200) << "another session still opens its stream";
  // The session with all eight streams in use can still make ordinary requests, including the
  // logout below.
  EXPECT_EQ(pull(account, 0).status, 200);
  EXPECT_EQ(call("POST", api("/auth/logout"), "", bearer(account)).status, 200);
}

using PullPageTest = ServiceTest;

TEST_F(PullPageTest, APageStopsAtItsByteCapAndTheCursorReachesEveryRow) {
  const Account account = sign_in("big-rows");
  const std::string filler(256 * 1024, 'x');
  constexpr int kRows = 40;  // 10 MiB in all
  // Ten rows of 256 KiB make a push of about 2.5 MiB, under the 3.5 MiB push limit; all forty at
  // once would be refused.
  for (int first = 0; first < kRows; first += 10) {
    Json changes = Json::array();
    for (int i = first; i < first + 10; ++i) {
      changes.push_back(
          item("big" + std::to_string(i), {{"notes", filler}}, "2025-01-01T00:00:00.000Z"));
    }
    ASSERT_EQ(push(account, changes).status, 200);
  }
  // A set of ids ignores a row that comes twice, so the final count proves that no row is missed,
  // not that each comes once.
  std::set<std::string> seen;
  std::int64_t cursor = 0;
  Json epoch = 0;
  int pages = 0;
  // The cursor and epoch of one page go into the next request. The cap of 100 pages ends the loop
  // if hasMore never turns false.
  for (bool more = true; more && pages < 100; ++pages) {
    const Answer answer = pull(account, cursor, epoch);
    ASSERT_EQ(answer.status, 200);
    EXPECT_LE(answer.body.size(), 5u * 1024 * 1024) << "a page keeps to its byte cap";
    const Json page = answer.json();
    for (const auto& change : page["changes"]) seen.insert(change["id"].get<std::string>());
    cursor = page["cursor"];
    epoch = page["epoch"];
    more = page["hasMore"];
  }
  // Two pages of at most 5 MiB cannot hold 10 MiB of notes plus the JSON around them, so at least
  // three are needed.
  EXPECT_GT(pages, 2);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kRows));
}

}  // namespace
}  // namespace quoma::service::testing
