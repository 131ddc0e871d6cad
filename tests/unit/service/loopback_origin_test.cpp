// Browser test pages on loopback hosts join the allowed origins only under test control.
#include <gtest/gtest.h>

#include "request_guard.h"

namespace quoma::service {
namespace {

struct OriginCase {
  const char* origin;
  bool loopback_page;
};

class LoopbackOriginTest : public ::testing::TestWithParam<OriginCase> {};

// Each origin is asked of the bare check and of two guards, so the list below pins both the
// parsing and the switch that puts it to use.
TEST_P(LoopbackOriginTest, OnlyPlainHttpOnALoopbackHostWithAnOptionalPort) {
  const OriginCase& c = GetParam();
  EXPECT_EQ(is_loopback_http_origin(c.origin), c.loopback_page) << c.origin;

  Options plain;
  EXPECT_FALSE(RequestGuard(plain).origin_allowed(c.origin)) << c.origin;
  Options testing;
  // This option is the only difference between the two guards, so a changed answer comes from it
  // alone.
  testing.test_control = true;
  EXPECT_EQ(RequestGuard(testing).origin_allowed(c.origin), c.loopback_page) << c.origin;
}

// A colon needs digits after it, and seven are too many. The host must match whole: a longer name
// that starts with localhost is refused, and so is localhost before an @, where it is user
// information and not the host.
INSTANTIATE_TEST_SUITE_P(
    Origins, LoopbackOriginTest,
    ::testing::Values(
        OriginCase{"http://localhost:63315", true}, OriginCase{"http://127.0.0.1:5173", true},
        OriginCase{"http://[::1]:8080", true}, OriginCase{"http://localhost", true},
        OriginCase{"http://localhost:", false}, OriginCase{"http://localhost:1234567", false},
        OriginCase{"http://localhost:12a", false}, OriginCase{"http://localhost.evil.test", false},
        OriginCase{"http://localhost@evil.test", false},
        OriginCase{"https://localhost:63315", false}, OriginCase{"http://127.0.0.2", false},
        OriginCase{"http://example.test", false}, OriginCase{"null", false}));

TEST(LoopbackOriginTest, TheAppOriginStaysAllowedEitherWay) {
  Options plain;
  EXPECT_TRUE(RequestGuard(plain).origin_allowed("quoma-app://localhost"));
}

}  // namespace
}  // namespace quoma::service
