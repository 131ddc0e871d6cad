#pragma once

// The desktop's accessibility tree (AT-SPI) as a screen reader reads it: the roles, names, states
// and places on screen of what the applications show, the web views' pages included. The tests
// find the program's fields and headings through it, with no hook in the page.

#include <atspi/atspi.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace quoma::testing {

// Where an object is on the screen: its centre, in root-window coordinates.
struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// One object of the tree as the search saw it.
struct AccessibleObject {
  AtspiRole role = ATSPI_ROLE_INVALID;
  std::string name;
  bool focused = false;
  std::optional<ScreenPoint> centre;
};

class Accessibility {
 public:
  using Match = std::function<bool(const AccessibleObject&)>;

  Accessibility() { atspi_init(); }

  // The first object, depth first over every application, that `match` accepts.
  std::optional<AccessibleObject> find(const Match& match) const {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return std::nullopt;
    atspi_accessible_clear_cache(desktop);
    std::optional<AccessibleObject> found = search(desktop, match, 0);
    g_object_unref(desktop);
    return found;
  }

  // find, asked again until it answers or `timeout` has passed.
  std::optional<AccessibleObject> wait_for(const Match& match,
                                           std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto found = find(match)) return found;
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

 private:
  static constexpr int kMaxDepth = 64;

  static std::optional<AccessibleObject> search(AtspiAccessible* node, const Match& match,
                                                int depth) {
    AccessibleObject object = describe(node);
    if (match(object)) return object;
    if (depth >= kMaxDepth) return std::nullopt;
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
      AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
      if (!child) continue;
      std::optional<AccessibleObject> found = search(child, match, depth + 1);
      g_object_unref(child);
      if (found) return found;
    }
    return std::nullopt;
  }

  static AccessibleObject describe(AtspiAccessible* node) {
    AccessibleObject object;
    object.role = atspi_accessible_get_role(node, nullptr);
    if (gchar* name = atspi_accessible_get_name(node, nullptr)) {
      object.name = name;
      g_free(name);
    }
    if (AtspiStateSet* states = atspi_accessible_get_state_set(node)) {
      object.focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
      g_object_unref(states);
    }
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
      if (AtspiRect* rect =
              atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
        if (rect->width > 0 && rect->height > 0) {
          object.centre = ScreenPoint{rect->x + rect->width / 2, rect->y + rect->height / 2};
        }
        g_free(rect);
      }
      g_object_unref(component);
    }
    return object;
  }
};

}  // namespace quoma::testing
