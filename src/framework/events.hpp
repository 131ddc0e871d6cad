#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quoma::framework {

// The page's event listeners of one web view: event name -> (event id, page callback id). Cleared
// whenever the view commits a new page, since the page's callbacks are gone then.
class EventRegistry {
 public:
  struct Listener {
    std::uint32_t event_id;
    std::uint32_t handler_id;
  };

  // Adds a listener and returns its event id (never 0).
  std::uint32_t listen(const std::string& event, std::uint32_t handler_id);
  // Removes one listener; an unknown pair is ignored.
  void unlisten(std::string_view event, std::uint32_t event_id);
  void clear();

  std::vector<Listener> listeners(std::string_view event) const;

 private:
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
  std::uint32_t next_id_ = 1;
};

// The script that hands one event to one page callback:
//   window.__QUOMA_HOST__.__dispatch(<handler>, {"event":<name>,"id":<id>,"payload":<payload>})
std::string event_dispatch_script(std::uint32_t handler_id, std::string_view event,
                                  std::uint32_t event_id, const nlohmann::json& payload);

}  // namespace quoma::framework
