/*
 * Checks the client assets embedded in the program against the build folder at
 * QUOMA_CLIENT_DIST_DIR. The folder is the reference: its files are read into a map, looked up one
 * by one in the app context, and the scripts among them are hashed. The page served for the root
 * address must then carry a policy that lists those hashes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/csp.hpp"
#include "config/embed-tool/client_set.hpp"
#include "config/embedded/serve.hpp"

namespace quoma::config {
namespace {

// The host hands the configuration its own command names; any list serves here.
const std::vector<std::string> kOwnCommands = {"credential_get", "upload_bytes"};

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedClientBuild, ServesEveryFileOfTheBuildWithItsScriptHashes) {
  const AppContext context =
      build_app_context(EmbeddedAssets(embedded_client_tables()), kOwnCommands);
  const fs::path root(QUOMA_CLIENT_DIST_DIR);
  std::vector<std::string> expected_hashes;
  // Sorted by path, so expected_hashes fills in path order, and the policy must list its hashes in
  // that same order.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files["/" + entry.path().lexically_relative(root).generic_string()] = read_file(entry.path());
    }
  }
  ASSERT_TRUE(files.contains("/index.html"));
  for (const auto& [path, bytes] : files) {
    SCOPED_TRACE(path);
    EXPECT_EQ(context.assets.lookup_embedded_file(path), bytes);
    if (path.ends_with(".js")) expected_hashes.push_back(embed::csp_sha256_source(bytes));
  }
  // Catches an embedded asset that the folder lacks, which the loop above cannot notice.
  EXPECT_EQ(context.assets.listing().size(), files.size());

  const ServeResponse page = serve_app_request(context, {local_origin() + "/", "GET"});
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html");
  std::optional<std::string> policy;
  for (const auto& [name, value] : page.headers) {
    if (name == "Content-Security-Policy") policy = value;
  }
  ASSERT_TRUE(policy.has_value());
  const CspDirectives directives = parse_policy(*policy);
  ASSERT_EQ(directives.back().first, "script-src");
  // Leaves out the first source and compares the rest whole, so an extra hash fails as well as a
  // missing one.
  std::vector<std::string> listed(directives.back().second.begin() + 1,
                                  directives.back().second.end());
  EXPECT_EQ(listed, expected_hashes);
}

}  // namespace
}  // namespace quoma::config
