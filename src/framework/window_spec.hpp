#pragma once

#include <string>

namespace quoma::framework {

// What the framework needs to build one window and its web view. The application maps its
// configured window definitions onto this.
struct WindowSpec {
  std::string label = "main";
  std::string url = "index.html";  // relative to the local origin, or absolute
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool skip_taskbar = false;
  bool zoom_hotkeys = false;
  // The window's and its web view's background ("#rrggbb") from the first frame, before the page
  // paints; empty leaves the toolkit's.
  std::string background;
};

}  // namespace quoma::framework
