// The local origin served from the embedded probe client through the real serving path: the
// entry document carries the composed policy header, and the page runs with the bridge.

#include <gtest/gtest.h>

#include "config/app_config.hpp"
#include "config/embedded/serve.hpp"
#include "src/lib/commands.hpp"
#include "webview_harness.hpp"

namespace quoma::testing {
namespace {

TEST(EmbeddedServingTest, EntryDocumentCarriesThePolicyAndItsScriptRuns) {
  // The context is shared because the serving handler below captures it by value and so keeps it
  // alive for as long as the harness holds that handler.
  auto context = std::make_shared<const config::AppContext>(config::build_app_context(
      config::EmbeddedAssets(config::embedded_client_tables()), quoma::native_command_names()));
  TempDir data;
  WebViewHarness harness(
      [context](const config::ServeRequest& request) {
        return config::serve_app_request(*context, request);
      },
      data.path());
  auto answer = harness.run(R"(
      const page = await fetch('/index.html');
      const script = await fetch('/assets/probe.js');
      return [document.title, typeof window.__QUOMA_HOST__,
              page.headers.get('content-security-policy'), script.headers.get('content-type'),
              document.getElementById('events') !== null];)");
  ASSERT_TRUE(answer.is_array()) << answer.dump();
  EXPECT_EQ(answer[0], "Probe");
  EXPECT_EQ(answer[1], "object");
  // headers.get answers null for an absent header, and converting that to a string would throw, so
  // the type is checked first.
  ASSERT_TRUE(answer[2].is_string()) << answer.dump();
  std::string policy = answer[2];
  // The open-ended text matches only if a script hash comes right after 'self'; the configured
  // directive without a hash there does not pass.
  EXPECT_NE(policy.find("script-src 'self' 'sha256-"), std::string::npos) << policy;
  const std::string configured = config::app_security_policy();
  // Cuts the configured policy at "; " and looks for each directive as a substring, so one that
  // the server extended at its end still counts. "a 'self'; b" gives the piece at 0 to 8, then
  // starts again at 10.
  for (std::size_t start = 0; start < configured.size();) {
    std::size_t end = configured.find("; ", start);
    if (end == std::string::npos) end = configured.size();
    std::string directive = configured.substr(start, end - start);
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
    // For the last directive `end` is the size, so `start` passes it and the loop ends.
    start = end + 2;
  }
  EXPECT_EQ(answer[3], "text/javascript");
  EXPECT_EQ(answer[4], true);
}

}  // namespace
}  // namespace quoma::testing
