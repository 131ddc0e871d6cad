/*
 * Holds the table of native commands to a JSON list kept in testdata, comparing order, names,
 * threads, failure codes and body arguments. It then checks that the name list, the lookup and the
 * permission allowlist built from those names all cover the same set. Near-miss names must find no
 * command.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "config/permissions/acl.hpp"
#include "src/lib/commands.hpp"

namespace quoma {
namespace {

// The list of native commands the host, its permission table and the client's bridge types share.
nlohmann::json shared_commands() {
  // If the file cannot be opened, the parser throws on the empty input and the calling test fails
  // instead of comparing against an empty list.
  std::ifstream file(QUOMA_SOURCE_DIR "/testdata/native-commands.json");
  return nlohmann::json::parse(file).at("commands");
}

std::string_view thread_text(CommandThread thread) {
  // There is no default branch, so a compiler that warns about unhandled enumerators points here
  // when a thread kind is added.
  switch (thread) {
    case CommandThread::main:
      return "main";
    case CommandThread::ordered:
      return "ordered";
    case CommandThread::task:
      return "task";
  }
  return "unknown";
}

TEST(NativeCommandTable, MatchesTheSharedListRowForRow) {
  const nlohmann::json listed = shared_commands();
  const auto table = native_commands();
  // Equal sizes make index i valid on both sides; the rows are then matched by position, so
  // reordering either side fails.
  ASSERT_EQ(table.size(), listed.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const nlohmann::json& row = listed[i];
    SCOPED_TRACE(row.dump());
    EXPECT_EQ(table[i].name, row.at("name").get<std::string>());
    EXPECT_EQ(thread_text(table[i].thread), row.at("thread").get<std::string>());
    EXPECT_EQ(error_code_text(table[i].did_not_complete),
              row.at("incompleteCode").get<std::string>());
    EXPECT_NE(table[i].body, nullptr);
    // The argument the page may send as a request body is one of the long texts the command
    // reads without a general JSON document, and only such commands name one.
    const auto body = row.find("bodyArgument");
    // Checked in both directions: a row names a body argument exactly when the command declares
    // string arguments.
    EXPECT_EQ(body != row.end(), !table[i].string_args.empty());
    if (body != row.end()) {
      EXPECT_NE(std::ranges::find(table[i].string_args, body->get<std::string>()),
                table[i].string_args.end());
    }
  }
}

TEST(NativeCommandTable, NamesLookupAndGrantsAllDeriveFromTheTable) {
  std::set<std::string> listed;
  for (const nlohmann::json& row : shared_commands()) listed.insert(row.at("name"));

  const std::vector<std::string>& names = native_command_names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), listed);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  for (const std::string& name : listed) {
    const NativeCommand* command = find_native_command(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->name, name);
  }

  std::set<std::string> granted;
  // The allowlist also grants keys starting with "plugin:". Leaving those out, the remainder must
  // be exactly the native commands.
  for (const auto& [key, grants] : config::app_allowlist(names)) {
    if (!key.starts_with("plugin:")) granted.insert(key);
  }
  EXPECT_EQ(granted, listed);
}

class NativeCommandLookup : public ::testing::TestWithParam<std::string_view> {};

TEST_P(NativeCommandLookup, FindsNoCommandForANearMiss) {
  EXPECT_EQ(find_native_command(GetParam()), nullptr);
}

// The last value needs its explicit length: "credential_get" has 14 characters, and 15 takes in
// the trailing null. Built without a length, the view would end at the null and match the real
// command.
INSTANTIATE_TEST_SUITE_P(NearMisses, NativeCommandLookup,
                         ::testing::Values("", "backup_abor", "backup_abortt", "Backup_abort",
                                           "backup_abort ", " upload_bytes", "upload-bytes",
                                           "plugin:credential_get", "credential_", "a", "zzz",
                                           std::string_view("credential_get\0", 15)));

}  // namespace
}  // namespace quoma
