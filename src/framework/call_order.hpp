#pragma once

// The order in which a page's body calls are let through. The bridge script numbers each body
// call it sends: a random id of the page (new with every document) and a count from 0. The engine
// hands the requests over as it starts them, which need not be the order the page made them in
// (the loader may start one late); a call is let through only once every call the same page
// numbered before it has been, so the writer's queue gets a backup's pieces in the page's order
// whatever the engine does. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quoma::framework {

class CallOrder {
 public:
  using Run = std::function<void()>;

  // Pages whose counts are kept: the least recently heard of goes first. A view shows one
  // document at a time; the others are documents that went away, or wait in the back-forward
  // cache to come back with their counts, so a few dozen are remembered at a few bytes each.
  static constexpr std::size_t kMaxPages = 64;
  // Calls of one page that may wait for an earlier one; the bridge keeps a few on their way.
  static constexpr std::size_t kMaxHeld = 256;

  // Runs `run` when `number` is the next call of `page`, followed by any held calls that now
  // follow in turn; holds it when calls before it have not come yet. Reports false, dropping
  // `run` unrun, for a number already taken or when too many calls of the page wait.
  bool arrive(std::string_view page, std::uint64_t number, Run run);

  // Calls waiting for an earlier one, over every page.
  std::size_t held() const;

 private:
  struct Page {
    std::string id;
    std::uint64_t next = 0;
    std::map<std::uint64_t, Run> held;
  };

  Page& page_of(std::string_view id);

  std::list<Page> pages_;  // the most recently heard of first
};

// The place of a body call in its page's order, from the values of its Quoma-Page (32 lower-case
// hex characters) and Quoma-Sequence (a decimal count) headers; nullopt for values the bridge
// script never sends.
struct CallPlace {
  std::string page;
  std::uint64_t number = 0;
};
std::optional<CallPlace> call_place(std::string_view page, std::string_view sequence);

}  // namespace quoma::framework
