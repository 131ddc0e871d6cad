/*
 * Checks how two versions of a row are merged member by member, using vectors read from a JSON
 * file, together with the helpers for comparing values and finding a member's time.
 */
#include "field_merge.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quoma::service {
namespace {

Json load_vectors() {
  std::ifstream file(QUOMA_SOURCE_DIR "/testdata/merge-vectors.json");
  return Json::parse(file);
}

TEST(FieldMerge, SharedVectorsGiveTheExpectedRows) {
  const Json vectors = load_vectors();
  // Without this check an empty case list would let the test pass with nothing compared.
  ASSERT_FALSE(vectors["cases"].empty());
  for (const auto& vector : vectors["cases"]) {
    SCOPED_TRACE(vector["name"].get<std::string>());
    const Json merged = merge_rows(vector["local"], vector["incoming"]);
    EXPECT_TRUE(deep_equal(merged, vector["expected"]))
        << "got " << compact_text(merged) << "\nwant " << compact_text(vector["expected"]);
  }
}

// Swapping the two rows must not change the result; otherwise two devices would keep different
// rows after exchanging them.
TEST(FieldMerge, MergingIsTheSameFromBothSidesWhenTimesDiffer) {
  // Two devices that merge each other's row end with equal rows.
  for (const auto& vector : load_vectors()["cases"]) {
    SCOPED_TRACE(vector["name"].get<std::string>());
    const Json one = merge_rows(vector["local"], vector["incoming"]);
    const Json two = merge_rows(vector["incoming"], vector["local"]);
    EXPECT_TRUE(deep_equal(one, two)) << compact_text(one) << "\n" << compact_text(two);
  }
}

TEST(FieldMerge, DeepEqualIgnoresMemberOrderButNotKinds) {
  // A null member differs from a missing one and the text "1" differs from the number 1, yet 1 and
  // 1.0 are equal.
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {R"({"a":1,"b":[1,2]})", R"({"b":[1,2],"a":1})", true},
      {R"({"a":1})", R"({"a":"1"})", false},
      {R"({"a":null})", R"({})", false},
      {R"([1,2])", R"([2,1])", false},
      {R"([])", R"({})", false},
      {R"(1)", R"(1.0)", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deep_equal(Json::parse(c.a), Json::parse(c.b)), c.equal) << c.a << " vs " << c.b;
  }
}

// "note" has its own time, which counts even though the row has no such member. "title" is null
// but present, so it takes updatedAt. "missing" has neither and gives an empty text.
TEST(FieldMerge, FieldTimeFallsBackToUpdatedAtOnlyForPresentMembers) {
  const Json row = Json::parse(
      R"({"title":null,"updatedAt":"2025-01-01T00:00:00.000Z","_fieldTimes":{"note":"2024-01-01T00:00:00.000Z"}})");
  EXPECT_EQ(field_time_of(row, "note"), "2024-01-01T00:00:00.000Z");
  EXPECT_EQ(field_time_of(row, "title"), "2025-01-01T00:00:00.000Z");
  EXPECT_EQ(field_time_of(row, "missing"), "");
}

}  // namespace
}  // namespace quoma::service
