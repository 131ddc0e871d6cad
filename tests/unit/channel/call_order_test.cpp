/*
 * Checks that calls numbered per page run in the order of their numbers, from 0 up, however they
 * arrive. The tests give arrive() a page, a number and a closure that notes its run in a local
 * variable, then compare what ran with what held() says is still waiting. They also cover refused
 * numbers, the limit on waiting calls, a call arriving inside another and the dropping of old
 * pages. The last test covers call_place, which turns two texts into a page and a number or
 * rejects them.
 */
#include "src/framework/call_order.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quoma::framework {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr char kPage[] = "0123456789abcdef0123456789abcdef";
constexpr char kOtherPage[] = "fedcba9876543210fedcba9876543210";

TEST(CallOrder, RunsEachCallOnlyOnceEveryEarlierOneHasRunWhateverOrderTheyCome) {
  // In {2, 0, 3, 1}, 2 waits, 0 runs at once, 3 waits, and 1 runs and releases 2 and 3.
  const std::vector<std::vector<std::uint64_t>> arrivals = {
      {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 3, 2}, {2, 0, 3, 1}, {0, 3, 1, 2}};
  for (const auto& arrival : arrivals) {
    CallOrder order;
    std::vector<std::uint64_t> ran;
    for (const std::uint64_t number : arrival) {
      // True means the call was accepted, whether it ran at once or has to wait.
      EXPECT_TRUE(order.arrive(kPage, number, [&ran, number] { ran.push_back(number); }));
      // Whatever has run is a run of numbers from 0, with nothing missing.
      for (std::size_t i = 0; i < ran.size(); ++i) EXPECT_EQ(ran[i], i);
    }
    EXPECT_THAT(ran, ElementsAre(0, 1, 2, 3)) << ::testing::PrintToString(arrival);
    EXPECT_EQ(order.held(), 0u);
  }
}

TEST(CallOrder, KeepsTheCountOfEachPageApart) {
  CallOrder order;
  std::vector<std::string> ran;
  // The name is captured by value because a waiting closure outlives this call.
  const auto call = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };
  EXPECT_TRUE(order.arrive(kPage, 1, call("a1")));
  EXPECT_TRUE(order.arrive(kOtherPage, 0, call("b0")));
  EXPECT_TRUE(order.arrive(kPage, 0, call("a0")));
  EXPECT_TRUE(order.arrive(kOtherPage, 2, call("b2")));
  EXPECT_TRUE(order.arrive(kOtherPage, 1, call("b1")));
  // a1 waits for a0 while b0 runs at once, as page b has its own count. a0 then releases a1, and
  // b1 releases b2.
  EXPECT_THAT(ran, ElementsAre("b0", "a0", "a1", "b1", "b2"));
}

TEST(CallOrder, RefusesANumberAlreadyTakenOrAlreadyWaiting) {
  CallOrder order;
  int runs = 0;
  const auto count = [&runs] { ++runs; };
  EXPECT_TRUE(order.arrive(kPage, 0, count));
  EXPECT_FALSE(order.arrive(kPage, 0, count));
  EXPECT_TRUE(order.arrive(kPage, 2, count));
  EXPECT_FALSE(order.arrive(kPage, 2, count));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(order.arrive(kPage, 1, count));
  // Call 1 runs and releases the one accepted call 2. A refused duplicate that had been kept would
  // push the count past 3.
  EXPECT_EQ(runs, 3);
}

TEST(CallOrder, HoldsNoMoreThanItsLimitBehindOneGap) {
  CallOrder order;
  std::vector<std::uint64_t> ran;
  const auto call = [&ran](std::uint64_t number) {
    return [&ran, number] { ran.push_back(number); };
  };
  // Starting at 1 leaves 0 as the gap, so each of these has to wait and the last one fills the
  // limit exactly.
  for (std::uint64_t number = 1; number <= CallOrder::kMaxHeld; ++number) {
    ASSERT_TRUE(order.arrive(kPage, number, call(number)));
  }
  EXPECT_FALSE(order.arrive(kPage, CallOrder::kMaxHeld + 1, call(CallOrder::kMaxHeld + 1)));
  EXPECT_EQ(order.held(), CallOrder::kMaxHeld);
  EXPECT_TRUE(ran.empty());

  // The missing call must be accepted even at the limit, or the waiting ones could never run.
  EXPECT_TRUE(order.arrive(kPage, 0, call(0)));
  std::vector<std::uint64_t> expected(CallOrder::kMaxHeld + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
  EXPECT_THAT(ran, ElementsAreArray(expected));
  EXPECT_EQ(order.held(), 0u);
}

TEST(CallOrder, TakesACallThatArrivesWhileAnotherRuns) {
  CallOrder order;
  std::vector<std::uint64_t> ran;
  EXPECT_TRUE(order.arrive(kPage, 2, [&ran] { ran.push_back(2); }));
  // Call 0 notes itself before handing over 1, so the expected list is the same whether 1 runs
  // inside it or after it. Call 2 must not overtake either.
  EXPECT_TRUE(order.arrive(kPage, 0, [&] {
    ran.push_back(0);
    // A nested main loop hands over the next request before this call is done.
    EXPECT_TRUE(order.arrive(kPage, 1, [&ran] { ran.push_back(1); }));
  }));
  EXPECT_THAT(ran, ElementsAre(0, 1, 2));
  EXPECT_EQ(order.held(), 0u);
}

TEST(CallOrder, ForgetsTheLeastRecentlyHeardOfPageAndWhatItHeld) {
  CallOrder order;
  int stale_runs = 0;
  EXPECT_TRUE(order.arrive(kPage, 1, [&stale_runs] { ++stale_runs; }));
  for (std::size_t i = 0; i < CallOrder::kMaxPages; ++i) {
    char page[33];
    // 31 padded hex digits and a final 'e' make 32 characters, plus the terminator: index 10 ends
    // in "ae". kPage ends in 'f', so no filler page equals it.
    std::snprintf(page, sizeof page, "%031zxe", i);
    EXPECT_TRUE(order.arrive(page, 0, [] {}));
  }
  // Each filler call is number 0 and runs at once, so a count above zero could only be the call
  // kPage left waiting.
  EXPECT_EQ(order.held(), 0u);
  // Heard of again, the page counts from the start.
  int runs = 0;
  EXPECT_TRUE(order.arrive(kPage, 0, [&runs] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(stale_runs, 0);
}

TEST(CallPlace, ReadsOnlyWhatTheBridgeScriptSends) {
  struct Case {
    const char* page;
    const char* sequence;
    std::optional<std::uint64_t> number;
  };
  // A page is exactly 32 lowercase hex digits: capitals, 31 or 33 digits and a 'g' all fail. A
  // number is digits only. The largest 64-bit value is refused although it would fit, while a
  // tenth of it, rounded down, is accepted.
  const Case cases[] = {
      {kPage, "0", 0},
      {kPage, "4711", 4711},
      {kPage, "18446744073709551615", std::nullopt},
      {kPage, "1844674407370955161", 1844674407370955161ull},
      {kPage, "", std::nullopt},
      {kPage, "-1", std::nullopt},
      {kPage, "+1", std::nullopt},
      {kPage, " 1", std::nullopt},
      {kPage, "1e3", std::nullopt},
      {"0123456789ABCDEF0123456789abcdef", "0", std::nullopt},
      {"0123456789abcdef0123456789abcde", "0", std::nullopt},
      {"0123456789abcdef0123456789abcdef0", "0", std::nullopt},
      {"0123456789abcdef0123456789abcdeg", "0", std::nullopt},
      {"", "0", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto place = call_place(c.page, c.sequence);
    // Asserting that both sides agree makes it valid to dereference the expected number below.
    ASSERT_EQ(place.has_value(), c.number.has_value()) << c.page << " " << c.sequence;
    if (place) {
      EXPECT_EQ(place->page, c.page);
      EXPECT_EQ(place->number, *c.number);
    }
  }
}

}  // namespace
}  // namespace quoma::framework
