/*
 * Compares synced_tables() with the list in testdata/synced-tables.json, order included, and
 * checks that is_synced_table() accepts each name the service lists.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sync_feed.h"

namespace quoma::service {
namespace {

TEST(SyncedTables, AreTheSharedListInItsOrder) {
  std::ifstream file(QUOMA_SOURCE_DIR "/testdata/synced-tables.json");
  ASSERT_TRUE(file) << "no testdata/synced-tables.json";
  const std::vector<std::string> listed = Json::parse(file).at("tables");
  EXPECT_EQ(synced_tables(), listed);
}

TEST(SyncedTables, AdmitOnlyListedNamesExactly) {
  for (const std::string& table : synced_tables()) EXPECT_TRUE(is_synced_table(table)) << table;
  // Near misses in case, trailing space and singular form show that names are matched without any
  // normalizing.
  for (const char* table : {"", "Items", "items ", "item", "settings", "action_log", "tickets"}) {
    EXPECT_FALSE(is_synced_table(table)) << table;
  }
}

}  // namespace
}  // namespace quoma::service
