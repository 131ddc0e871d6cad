/*
 * Takes a key combination from the X server for the whole desktop and reports its presses and
 * releases. register_shortcut parses the text into a modifier mask and key symbol, turns the
 * symbol into a keycode, grabs it on the root window and installs Grab::filter there to receive
 * the events. The Grab is shared between the GlobalShortcutX11 that owns it and the filter that
 * holds its raw address, so it must stay in place until the filter is removed.
 */
#include "src/framework/plugins/global_shortcut_x11.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <array>
#include <string>
#include <vector>

namespace quoma::framework {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Expects a lower-case name, which parse_x11_accelerator provides.
std::optional<unsigned> modifier_bit(const std::string& name) {
  if (name == "cmdorctrl" || name == "commandorcontrol" || name == "ctrl" || name == "control")
    return ControlMask;
  if (name == "shift") return ShiftMask;
  if (name == "alt") return Mod1Mask;
  if (name == "super" || name == "meta") return Mod4Mask;
  return std::nullopt;
}

std::optional<unsigned long> key_symbol(std::string_view name) {
  const std::string key = lower(name);
  if (key == "space") return XK_space;
  if (key == "enter" || key == "return") return XK_Return;
  if (key == "tab") return XK_Tab;
  if (key == "escape" || key == "esc") return XK_Escape;
  // Uses the lowered letter, so "A" and "a" give the same symbol; Shift counts only when written
  // as a modifier.
  if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) {
    return XStringToKeysym(key.c_str());
  }
  // X key names are case-sensitive, so the name is looked up as written: "F5" is found, "f5" is
  // not.
  const KeySym named = XStringToKeysym(std::string(name).c_str());
  if (named != NoSymbol) return named;
  return std::nullopt;
}

// Locks that must not change whether the combination counts: Caps Lock and Num Lock (Mod2).
constexpr std::array<unsigned, 4> kIgnoredLocks = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// The bits compared on a press. With Num Lock on, Ctrl+A arrives as ControlMask | Mod2Mask, and
// this mask reduces it to ControlMask.
constexpr unsigned kRelevantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

}  // namespace

std::optional<X11Accelerator> parse_x11_accelerator(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    parts.push_back(
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  X11Accelerator accelerator;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto bit = modifier_bit(lower(parts[i]));
    if (!bit) return std::nullopt;
    // Modifiers are combined as bits, so their order and repeats make no difference.
    accelerator.modifiers |= *bit;
  }
  if (parts.back().empty()) return std::nullopt;
  const auto keysym = key_symbol(parts.back());
  if (!keysym) return std::nullopt;
  accelerator.keysym = *keysym;
  return accelerator;
}

struct GlobalShortcutX11::Grab {
  GdkDisplay* display = nullptr;
  GdkWindow* root = nullptr;
  KeyCode keycode = 0;
  unsigned modifiers = 0;
  // True between a delivered press and its release.
  bool pressed = false;
  Handler handler;

  // X matches a grab's modifiers exactly, so each lock state needs its own grab: Ctrl+Shift (5) is
  // grabbed as 5, 7, 21 and 23. A refusal arrives later as an X error, so the caller must have an
  // error trap in place.
  void grab_all() {
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    for (unsigned locks : kIgnoredLocks) {
      XGrabKey(x, keycode, modifiers | locks, GDK_WINDOW_XID(root), False, GrabModeAsync,
               GrabModeAsync);
    }
  }

  // Also used after a partly failed grab_all; errors from the calls are swallowed by the trap.
  void ungrab_all() {
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    for (unsigned locks : kIgnoredLocks)
      XUngrabKey(x, keycode, modifiers | locks, GDK_WINDOW_XID(root));
    // Sent at once, so another client can take the keys as soon as this returns.
    XSync(x, False);
    gdk_x11_display_error_trap_pop_ignored(display);
  }

  void deliver(ShortcutState state) {
    try {
      if (handler) handler(state);
    } catch (...) {
      // The handler's failure stays inside this key event.
    }
  }

  // Returning GDK_FILTER_REMOVE keeps the event from GDK's normal handling, and
  // GDK_FILTER_CONTINUE passes on what is not this shortcut.
  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<Grab*>(data);
    const auto* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    if (event->xkey.keycode != self->keycode) return GDK_FILTER_CONTINUE;
    if (event->type == KeyPress) {
      if ((event->xkey.state & kRelevantModifiers) != self->modifiers) return GDK_FILTER_CONTINUE;
      // Held keys repeat their press without a release in between; only the first one counts.
      if (!self->pressed) {
        self->pressed = true;
        self->deliver(ShortcutState::pressed);
      }
    } else if (self->pressed) {
      // Modifiers are not checked on release, because the user may let go of Ctrl before the key;
      // checking them would lose the release and leave pressed set.
      self->pressed = false;
      self->deliver(ShortcutState::released);
    }
    return GDK_FILTER_REMOVE;
  }
};

bool x11_display_in_use() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

GlobalShortcutX11::Registration GlobalShortcutX11::register_shortcut(std::string_view accelerator,
                                                                     Handler handler) {
  const auto parsed = parse_x11_accelerator(accelerator);
  if (!parsed) return std::string("unknown accelerator ") + std::string(accelerator);
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
    return std::string("global shortcuts need an X11 display");
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const KeyCode keycode = XKeysymToKeycode(x, parsed->keysym);
  // Zero means that no key carries the symbol. It must not reach XGrabKey, where keycode 0 is
  // AnyKey and would grab the whole keyboard.
  if (keycode == 0)
    return std::string("the key of ") + std::string(accelerator) + " is not on this keyboard";

  auto grab = std::make_unique<Grab>();
  grab->display = display;
  grab->root = gdk_get_default_root_window();
  grab->keycode = keycode;
  grab->modifiers = parsed->modifiers;
  grab->handler = std::move(handler);

  gdk_x11_display_error_trap_push(display);
  grab->grab_all();
  // Popping the trap waits for the server, so a refusal of any of the four grabs is known here.
  const int error = gdk_x11_display_error_trap_pop(display);
  if (error != 0) {
    std::array<char, 256> text{};
    XGetErrorText(x, error, text.data(), static_cast<int>(text.size()));
    // Some of the four may have succeeded, so all are given back.
    grab->ungrab_all();
    return std::string("the key combination is taken by another program: ") + text.data();
  }
  Bool supported = False;
  // Without this the server sends a release before each repeated press, and a held key would look
  // like many short ones.
  XkbSetDetectableAutoRepeat(x, True, &supported);
  // Moving the unique_ptr below leaves the Grab's address unchanged, so the filter's pointer stays
  // valid.
  gdk_window_add_filter(grab->root, &Grab::filter, grab.get());
  return std::unique_ptr<GlobalShortcutX11>(new GlobalShortcutX11(std::move(grab)));
}

GlobalShortcutX11::GlobalShortcutX11(std::unique_ptr<Grab> grab) : grab_(std::move(grab)) {}

// The filter goes first, with the same function and data pair it was added with, so no event
// reaches the Grab once it is freed. No release is delivered if the keys are still held.
GlobalShortcutX11::~GlobalShortcutX11() {
  gdk_window_remove_filter(grab_->root, &Grab::filter, grab_.get());
  grab_->ungrab_all();
}

}  // namespace quoma::framework
