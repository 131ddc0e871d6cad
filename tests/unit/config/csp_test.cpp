/*
 * Checks the text that with_source returns when a source is put into one directive of a policy.
 * Each SourceCase row runs as its own instance of the test, and the result is compared as one
 * exact string, so spacing and the order of directives count as well as the sources.
 */
#include "config/csp.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quoma::config {
namespace {

struct SourceCase {
  const char* what;
  const char* policy;
  const char* directive;
  const char* source;
  const char* expected;
};

class WithSource : public testing::TestWithParam<SourceCase> {};

TEST_P(WithSource, AddsTheSourceOnce) {
  const SourceCase& c = GetParam();
  EXPECT_EQ(with_source(c.policy, c.directive, c.source), c.expected) << c.what;
}

// In the third row the new connect-src holds the added source alone: 'self' is not carried over
// from default-src. The last row shows that the search for a duplicate stays inside the named
// directive.
INSTANTIATE_TEST_SUITE_P(
    Policies, WithSource,
    testing::Values(
        SourceCase{"appended to its directive, the others kept",
                   "default-src 'self'; connect-src 'self' ipc:", "connect-src",
                   "https://127.0.0.1:47820",
                   "default-src 'self'; connect-src 'self' ipc: https://127.0.0.1:47820"},
        SourceCase{"a source already named is not named twice",
                   "connect-src 'self' https://127.0.0.1:47820", "connect-src",
                   "https://127.0.0.1:47820", "connect-src 'self' https://127.0.0.1:47820"},
        SourceCase{"a missing directive is added at the end", "default-src 'self'", "connect-src",
                   "https://127.0.0.1:47820",
                   "default-src 'self'; connect-src https://127.0.0.1:47820"},
        SourceCase{"another directive naming the source does not count",
                   "img-src https://127.0.0.1:47820; connect-src 'self'", "connect-src",
                   "https://127.0.0.1:47820",
                   "img-src https://127.0.0.1:47820; connect-src 'self' https://127.0.0.1:47820"}));

}  // namespace
}  // namespace quoma::config
