/*
 * Checks the upload and download size limits at full scale: one text refused before anything is
 * sent, one body that streams past the limit.
 */
#include <gtest/gtest.h>

#include "tests/integration/transfers/transfer_test_support.hpp"

namespace quoma::transfers::testing {
namespace {

TEST(TransfersAtRealScale, UploadTextLimitIsCheckedBeforeDecoding) {
  const TestCertificates certs;
  LoopbackHttpsServer server(certs,
                             [](Connection& c, const SeenRequest&) { c.write(response(200)); });
  const std::string ca_pem = certs.ca_pem();
  TransferCalls calls(test_settings(ca_pem));
  std::string data(kMaxUploadText, 'A');
  EXPECT_EQ(error_of(calls.upload(server.url(), data, "")), ErrorCode::invalid_transfer_data);
  // One more byte turns the decoding error into a size error, so the length is checked before the
  // text is decoded.
  data.push_back('A');
  EXPECT_EQ(error_of(calls.upload(server.url(), std::move(data), "")),
            ErrorCode::transfer_too_large);
  EXPECT_TRUE(server.requests().empty());
}

TEST(TransfersAtRealScale, UnannouncedBodyIsRefusedAtTheFrameThatCrosses512MiB) {
  const TestCertificates certs;
  std::atomic<std::uint64_t> sent{0};
  LoopbackHttpsServer server(certs, [&](Connection& c, const SeenRequest&) {
    // Without a Content-Length the client can notice the excess only by counting what arrives.
    c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    const std::string block(1 << 20, 'x');
    while (sent < net::kMaxTransferBytes + (64 << 20) && c.write(block)) sent += block.size();
  });
  const std::string ca_pem = certs.ca_pem();
  net::TransferSettings settings = test_settings(ca_pem);
  settings.timeout_ms = 300000;
  TransferCalls calls(settings);
  EXPECT_EQ(error_of(calls.download(server.url())), ErrorCode::transfer_too_large);
  // A client that read on would let the server send 64 MiB past the limit; a lower count shows
  // that it closed the connection early.
  EXPECT_LT(sent.load(), net::kMaxTransferBytes + (64 << 20));
}

}  // namespace
}  // namespace quoma::transfers::testing
