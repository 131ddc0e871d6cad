/*
 * Keeps the listeners of one web view by event name and writes the script that delivers an event
 * to one of them. listen hands out the event id that unlisten later needs, together with the same
 * event name.
 */
#include "src/framework/events.hpp"

#include <algorithm>

namespace quoma::framework {

std::uint32_t EventRegistry::listen(const std::string& event, std::uint32_t handler_id) {
  std::uint32_t id = next_id_++;
  // After id 4294967295 the counter wraps to 0 and restarts at 1.
  if (next_id_ == 0) next_id_ = 1;
  listeners_[event].push_back({id, handler_id});
  return id;
}

void EventRegistry::unlisten(std::string_view event, std::uint32_t event_id) {
  auto found = listeners_.find(event);
  if (found == listeners_.end()) return;
  std::erase_if(found->second, [&](const Listener& l) { return l.event_id == event_id; });
  if (found->second.empty()) listeners_.erase(found);
}

void EventRegistry::clear() { listeners_.clear(); }

std::vector<EventRegistry::Listener> EventRegistry::listeners(std::string_view event) const {
  auto found = listeners_.find(event);
  if (found == listeners_.end()) return {};
  // A copy, so the caller can go through it while listeners are added or removed.
  return found->second;
}

std::string event_dispatch_script(std::uint32_t handler_id, std::string_view event,
                                  std::uint32_t event_id, const nlohmann::json& payload) {
  // Invalid UTF-8 is replaced in the dump below instead of throwing.
  nlohmann::ordered_json message;
  message["event"] = std::string(event);
  message["id"] = event_id;
  message["payload"] = payload;
  // U+2028/U+2029 are escaped by the JSON encoder only when asked; ASCII output keeps the script
  // valid in every engine.
  return "window.__QUOMA_HOST__.__dispatch(" + std::to_string(handler_id) + "," +
         message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ")";
}

}  // namespace quoma::framework
