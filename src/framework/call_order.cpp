/*
 * Lets each page's calls run in number order. With next at 0, arrivals 2, 1, 0 hold the first two,
 * then run 0, 1, 2.
 */
#include "src/framework/call_order.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace quoma::framework {

CallOrder::Page& CallOrder::page_of(std::string_view id) {
  const auto found = std::ranges::find(pages_, id, &Page::id);
  if (found != pages_.end()) {
    // Moves the list node itself, so the page keeps its count and held calls.
    pages_.splice(pages_.begin(), pages_, found);
    return pages_.front();
  }
  // Forgetting the oldest page also destroys its held calls unrun.
  if (pages_.size() == kMaxPages) pages_.pop_back();
  pages_.push_front(Page{std::string(id), 0, {}});
  return pages_.front();
}

bool CallOrder::arrive(std::string_view page_id, std::uint64_t number, Run run) {
  Page& page = page_of(page_id);
  if (number < page.next || page.held.contains(number)) return false;
  if (number > page.next) {
    if (page.held.size() >= kMaxHeld) return false;
    page.held.emplace(number, std::move(run));
    return true;
  }
  // Counted before running, so a nested arrival with the same number is refused and the following
  // number may run.
  ++page.next;
  run();
  // A run may spin a nested main loop in which more calls arrive: the page is looked up afresh
  // after each one.
  for (;;) {
    const auto found = std::ranges::find(pages_, page_id, &Page::id);
    if (found == pages_.end()) break;
    const auto due = found->held.find(found->next);
    if (due == found->held.end()) break;
    // Taken out of the map first, because a nested arrival may change the map or drop the page
    // during the run.
    Run next = std::move(due->second);
    found->held.erase(due);
    ++found->next;
    next();
  }
  return true;
}

std::size_t CallOrder::held() const {
  std::size_t count = 0;
  for (const Page& page : pages_) count += page.held.size();
  return count;
}

std::optional<CallPlace> call_place(std::string_view page, std::string_view sequence) {
  constexpr std::size_t kPageIdLength = 32;
  const bool page_ok = page.size() == kPageIdLength && std::ranges::all_of(page, [](char c) {
                         return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
  // Nineteen digits at most: 9999999999999999999 still fits in 64 bits, so from_chars cannot
  // overflow.
  if (!page_ok || sequence.empty() || sequence.size() > 19 ||
      !std::ranges::all_of(sequence, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t number = 0;
  std::from_chars(sequence.data(), sequence.data() + sequence.size(), number);
  return CallPlace{std::string(page), number};
}

}  // namespace quoma::framework
