// What the service asks of its storage, held by both engines: the embedded SQLite database and a
// PostgreSQL database shared by instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "database.h"
#include "postgres_server.h"
#include "sync_feed.h"
#include "usage_events.h"
#include "workspaces.h"

namespace quoma::service::testing {
namespace {

// Runs one set of storage tests against two engines, so that code above the Database class can
// rely on the same results from either. The parameter picks the engine, the fixture opens an empty
// database on it, and the tests go through the same calls whichever it is: bound values,
// transactions, schema versions, the sync feed, usage events and workspaces. Tests branch on the
// engine where the SQL itself differs, as in a column type or the form of a query plan.
enum class Engine { kSqlite, kPostgresql };

// GoogleTest appends this to each test's name and accepts only letters, digits and underscores in
// it.
std::string engine_name(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kSqlite ? "sqlite" : "postgresql";
}

class StorageContractTest : public ::testing::TestWithParam<Engine> {
 protected:
  // Opening db_ needs location_, so the initializers depend on the order in which the two members
  // are declared.
  StorageContractTest()
      : location_(GetParam() == Engine::kSqlite ? file_location()
                                                : TemporaryPostgres::shared().create_database()),
        db_(std::make_unique<Database>(location_)) {}

  ~StorageContractTest() override {
    // The connection is closed before its files are removed. SQLite may leave "-wal" and "-shm"
    // files beside the database; std::remove merely returns an error for one that does not exist.
    db_.reset();
    if (GetParam() == Engine::kSqlite) {
      for (const char* suffix : {"", "-wal", "-shm"}) std::remove((location_ + suffix).c_str());
    }
  }

  // Static because it runs while the members are still being constructed. A parameterized test's
  // name contains a slash, as in "Name/sqlite", which would be read as a directory, so it becomes
  // "Name-sqlite".
  static std::string file_location() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return ::testing::TempDir() + "storage-" + std::to_string(getpid()) + "-" + name + ".sqlite";
  }

  // A user with the personal workspace, as sign-up makes them.
  std::string add_user(const std::string& id) {
    // The user and the workspace are written in one transaction, so neither is left without the
    // other.
    Transaction transaction(*db_);
    db_->prepare("INSERT INTO users(id, email, created_at) VALUES(?, ?, ?)")
        .bind(1, id)
        .bind(2, id + "@test.local")
        .bind(3, std::int64_t{1})
        .run();
    create_personal_workspace(*db_, id, 1);
    transaction.commit();
    return personal_workspace_id(id);
  }

  // Declared before db_, which is opened from it.
  std::string location_;
  std::unique_ptr<Database> db_;
};

TEST_P(StorageContractTest, ValuesComeBackAsTheyWereBound) {
  db_->exec("CREATE TABLE probe (n BIGINT, t TEXT, b " +
            std::string(GetParam() == Engine::kSqlite ? "BLOB" : "BYTEA") + ")");
  // Includes the zero byte, so a value cut off as a C string would show up in the comparison.
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte += static_cast<char>(i);
  // Quotes, both placeholder styles and multi-byte characters must pass through as plain data.
  const std::string text = "it's \"quoted\", ? and $1, кириллица, 🙂";
  struct Case {
    std::optional<std::int64_t> number;
    std::optional<std::string> text;
    std::optional<std::string> bytes;
  };
  // The cases cover both ends of the integer range and keep an empty string apart from null. They
  // are listed in the order the query returns them.
  const Case cases[] = {{INT64_MIN, text, every_byte},
                        {INT64_MAX, std::string(), std::string()},
                        {std::nullopt, std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    auto insert = db_->prepare("INSERT INTO probe(n, t, b) VALUES(?, ?, ?)");
    c.number ? insert.bind(1, *c.number) : insert.bind(1, nullptr);
    insert.bind(2, c.text);
    c.bytes ? insert.bind(3, Blob{*c.bytes}) : insert.bind(3, nullptr);
    insert.run();
  }
  // SQLite sorts nulls first by default and PostgreSQL last, so "n IS NULL" is the leading sort
  // key: 0 for numbers, 1 for null, which puts the null row last on both.
  auto query = db_->prepare(
      "SELECT n, t, b, t IS NOT NULL, '?' FROM probe WHERE t = ? OR t = ? OR t IS NULL ORDER BY n "
      "IS NULL, n");
  // Two values are bound although the statement has three question marks, because the quoted one
  // is text.
  query.bind(1, text).bind(2, std::string());
  for (const Case& expected : cases) {
    ASSERT_TRUE(query.step());
    const auto text_or_null = [&](int column) {
      return query.is_null(column) ? std::nullopt : std::optional<std::string>(query.text(column));
    };
    EXPECT_EQ(query.is_null(0) ? std::nullopt : std::optional(query.integer(0)), expected.number);
    EXPECT_EQ(text_or_null(1), expected.text);
    EXPECT_EQ(text_or_null(2), expected.bytes);
    EXPECT_EQ(query.integer(3), expected.text ? 1 : 0) << "a truth value reads as 0 or 1";
    EXPECT_EQ(query.text(4), "?") << "a quoted question mark is no placeholder";
  }
  EXPECT_FALSE(query.step());
}

TEST_P(StorageContractTest, ATransactionLeftWithoutCommitLeavesNothing) {
  const std::string workspace = add_user("usr_rollback");
  try {
    Transaction transaction(*db_);
    db_->prepare("UPDATE workspaces SET name = ? WHERE id = ?")
        .bind(1, std::string("Renamed"))
        .bind(2, workspace)
        .run();
    // Thrown while the transaction is in scope, so stack unwinding destroys it without a commit.
    throw std::runtime_error("the request failed");
  } catch (const std::runtime_error&) {
  }
  auto name = db_->prepare("SELECT name FROM workspaces WHERE id = ?");
  name.bind(1, workspace);
  ASSERT_TRUE(name.step());
  EXPECT_EQ(name.text(0), "Personal");
}

TEST_P(StorageContractTest, TheSchemaIsRecordedAndANewerOneRefusesToOpen) {
  auto versions = db_->prepare("SELECT COUNT(*), MAX(version) FROM schema_migrations");
  ASSERT_TRUE(versions.step());
  const std::int64_t count = versions.integer(0);
  EXPECT_GE(count, 1);
  // The highest version equals the number of rows, as with versions 1, 2 and 3 in three rows; a
  // skipped version would make the maximum larger than the count.
  EXPECT_EQ(versions.integer(1), count) << "every change from the first is recorded once";

  db_ = std::make_unique<Database>(location_);  // opening again applies nothing twice
  auto again = db_->prepare("SELECT COUNT(*) FROM schema_migrations");
  ASSERT_TRUE(again.step());
  EXPECT_EQ(again.integer(0), count);

  // One above the highest known version stands for a database written by a later program.
  db_->prepare("INSERT INTO schema_migrations(version, applied_at) VALUES(?, 0)")
      .bind(1, count + 1)
      .run();
  db_.reset();
  try {
    Database newer(location_);
    // Reached only if the constructor did not throw; FAIL() records the failure and returns.
    FAIL() << "a database of a newer schema opened";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this program"), std::string::npos) << e.what();
  }
}

// An items row whose every member changed at `at`.
Json item_change(const std::string& id, const std::string& title, const std::string& at) {
  // Each member has its own time in "_fieldTimes", since rows are merged member by member.
  return Json{{"table", "items"},
              {"id", id},
              {"data",
               {{"id", id},
                {"title", title},
                {"updatedAt", at},
                {"_fieldTimes", {{"title", at}, {"updatedAt", at}}}}}};
}

TEST_P(StorageContractTest, TheFeedMergesPagesAndRefusesAlike) {
  const std::string workspace = add_user("usr_feed");
  const Json first = Json::array({item_change("a", "one", "2026-01-01T00:00:00.000Z"),
                                  item_change("b", "two", "2026-01-01T00:00:00.000Z")});
  const PushResult pushed = push_changes(*db_, workspace, first);
  EXPECT_EQ(pushed.applied, 2);
  // The feed starts at zero and each of the two changes advances it by one.
  EXPECT_EQ(pushed.cursor, 2);
  EXPECT_TRUE(pushed.advanced);

  // An older edit loses to the stored value, which comes back as a conflict; a newer one wins.
  const Json second = Json::array({item_change("a", "stale", "2025-01-01T00:00:00.000Z"),
                                   item_change("b", "newer", "2026-02-01T00:00:00.000Z")});
  const PushResult merged = push_changes(*db_, workspace, second);
  // Looked up by id, so the test does not depend on how many conflicts come back or in which
  // order.
  const auto stale = std::find_if(merged.conflicts.begin(), merged.conflicts.end(),
                                  [](const Json& change) { return change["id"] == "a"; });
  ASSERT_NE(stale, merged.conflicts.end()) << merged.conflicts.dump();
  EXPECT_EQ((*stale)["data"]["title"], "one");
  EXPECT_GT(merged.cursor, pushed.cursor);
  EXPECT_EQ((*stored_row(*db_, workspace, "items", "b"))["title"], "newer");

  const Json refused =
      Json::array({Json{{"table", "items"}, {"id", "c"}, {"data", Json::object()}}});
  EXPECT_EQ(push_changes(*db_, workspace, refused).applied, 0) << "a row without updatedAt";

  const PullPage all = pull_changes(*db_, workspace, 0);
  const Json changes = Json::parse(all.changes_text);
  // Four changes were accepted for merging, yet the feed holds one entry per row. The stale edit
  // left "a" in its place and the newer one moved "b" behind it.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0]["id"], "a");
  EXPECT_EQ(changes[1]["data"]["title"], "newer");
  EXPECT_EQ(all.cursor, merged.cursor);
  EXPECT_FALSE(all.has_more);
  EXPECT_EQ(pull_changes(*db_, workspace, all.cursor).count, 0u);
}

TEST_P(StorageContractTest, AFeedLongerThanAPageIsPagedInOrder) {
  const std::string workspace = add_user("usr_pages");
  // Seven rows beyond a page, so that the second page is short and has to report that nothing
  // follows.
  const std::size_t total = kPageSize + 7;
  for (std::size_t start = 0; start < total; start += kMaxPushChanges) {
    Json batch = Json::array();
    // The last batch stops at the total when fewer than kMaxPushChanges rows remain.
    for (std::size_t i = start; i < std::min(total, start + kMaxPushChanges); ++i) {
      batch.push_back(item_change("i" + std::to_string(i), "t", "2026-01-01T00:00:00.000Z"));
    }
    push_changes(*db_, workspace, batch);
  }
  const PullPage first = pull_changes(*db_, workspace, 0);
  EXPECT_EQ(first.count, kPageSize);
  EXPECT_TRUE(first.has_more);
  const PullPage rest = pull_changes(*db_, workspace, first.cursor);
  EXPECT_EQ(rest.count, 7u);
  EXPECT_FALSE(rest.has_more);
  // Rows were pushed in numeric order, so the highest number has to close the last page.
  EXPECT_EQ(Json::parse(rest.changes_text).back()["id"], "i" + std::to_string(total - 1));
}

// A burst of writes as large as a device's first upload must leave every pull page read straight
// from the feed's sequence index, not the workspace's whole rest gathered and sorted per page.
TEST_P(StorageContractTest, APullAfterABurstOfWritesReadsItsPageFromTheSequenceIndex) {
  const bool on_sqlite = GetParam() == Engine::kSqlite;
  const std::string workspace = add_user("usr_burst");
  // The server's own maintenance could gather the statistics at any moment; here only the
  // service's writes may.
  if (!on_sqlite) db_->exec("ALTER TABLE rows SET (autovacuum_enabled = false)");
  // Twelve full batches; being an exact multiple, the inner loop needs no upper bound of its own.
  const std::size_t total = 12 * kMaxPushChanges;
  for (std::size_t start = 0; start < total; start += kMaxPushChanges) {
    Json batch = Json::array();
    for (std::size_t i = start; i < start + kMaxPushChanges; ++i) {
      batch.push_back(item_change("i" + std::to_string(i), "t", "2026-01-01T00:00:00.000Z"));
    }
    push_changes(*db_, workspace, batch);
  }
  // Checked from the start and from the middle, because the share of rows still to read can change
  // the plan a database chooses.
  for (const std::int64_t since : {std::int64_t{0}, static_cast<std::int64_t>(total / 2)}) {
    // The prefix goes in front of the statement constant itself, so a change to that statement is
    // checked here too.
    auto plan = db_->prepare(std::string(on_sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") +
                             kPullPageStatement);
    plan.bind(1, workspace).bind(2, since).bind(3, static_cast<std::int64_t>(kPageSize + 1));
    // SQLite puts the description of a step in the fourth column of its plan, PostgreSQL returns
    // one text column.
    std::string steps;
    while (plan.step()) steps += plan.text(on_sqlite ? 3 : 0) + "\n";
    EXPECT_NE(steps.find("rows_by_seq"), std::string::npos) << steps;
    // "Sort" and "Bitmap" name PostgreSQL steps that collect rows before returning them; "TEMP
    // B-TREE" is how SQLite reports a sort.
    for (const char* gathered : {"Sort", "Bitmap", "TEMP B-TREE"}) {
      EXPECT_EQ(steps.find(gathered), std::string::npos) << "since " << since << ":\n" << steps;
    }
  }
}

TEST_P(StorageContractTest, UsageEventsAreStoredOncePerKey) {
  // The range excludes its end: events(0, 3) has keys k0 to k2 and events(2, 5) has k2 to k4. They
  // share k2, so the second call stores two and five remain in total.
  const auto events = [](int from, int to) {
    Json list = Json::array();
    for (int i = from; i < to; ++i) {
      list.push_back(Json{{"event", "opened"}, {"idempotency_key", "k" + std::to_string(i)}});
    }
    return list;
  };
  EXPECT_EQ(store_usage_events(*db_, UsageChannel::kAccount, "u1", events(0, 3), 1), 3);
  EXPECT_EQ(store_usage_events(*db_, UsageChannel::kAccount, "u1", events(2, 5), 2), 2);
  EXPECT_EQ(stored_usage_events(*db_, UsageChannel::kAccount, "u1").size(), 5u);
}

TEST_P(StorageContractTest, WorkspacesListThePersonalOneFirst) {
  add_user("usr_member");
  Transaction transaction(*db_);
  // The shared workspace is given 0 where add_user() gave the personal one 1, so a list sorted by
  // that number alone would put it first.
  const std::string shared = create_workspace(*db_, "Team", "shared", 0);
  set_member(*db_, shared, "usr_member", "editor");
  transaction.commit();
  const auto list = workspaces_of(*db_, "usr_member");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].kind, "personal");
  EXPECT_EQ(list[1].role, "editor");
  // Creating the workspace adds no member by itself; the one listed comes from set_member().
  EXPECT_EQ(member_ids(*db_, shared), std::vector<std::string>{"usr_member"});
  EXPECT_TRUE(remove_member(*db_, shared, "usr_member"));
  EXPECT_FALSE(is_member(*db_, shared, "usr_member"));
}

// Runs each TEST_P above once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, StorageContractTest,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgresql), engine_name);

}  // namespace
}  // namespace quoma::service::testing
