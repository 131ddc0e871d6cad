/*
 * Binds one desktop shortcut by holding an asynchronous exchange with the XDG desktop portal over
 * D-Bus. The constructor starts a chain in which ask() sends a method call, on_response receives
 * the matching Response signal, and the step stored in pending_step carries on: session_made, then
 * bound, which reports through finish(). From then on on_shortcut turns the portal's signals into
 * presses and releases. The callbacks get a raw Conversation pointer or a weak token, so the
 * destructor has to drop the subscriptions before the object goes.
 */
#include "src/framework/plugins/global_shortcut_portal.hpp"

#include <atomic>
#include <vector>

namespace quoma::framework {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr int kCallTimeoutMs = 10000;

// Changes ASCII letters only, so the result does not depend on the locale and bytes of UTF-8
// sequences pass through untouched.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Expects a name already in lower case; portal_trigger lowers each part before it asks.
std::optional<std::string> portal_modifier(const std::string& name) {
  if (name == "cmdorctrl" || name == "commandorcontrol" || name == "ctrl" || name == "control")
    return "CTRL";
  if (name == "shift") return "SHIFT";
  if (name == "alt") return "ALT";
  if (name == "super" || name == "meta") return "LOGO";
  return std::nullopt;
}

// Letters come out in lower case whatever the input, so "A" gives "a", while function keys come
// out in upper case, so "f5" gives "F5".
std::optional<std::string> portal_key(std::string_view name) {
  const std::string key = lower(name);
  if (key == "space") return "space";
  if (key == "enter" || key == "return") return "Return";
  if (key == "tab") return "Tab";
  if (key == "escape" || key == "esc") return "Escape";
  if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9')))
    return key;
  // A lone "f" was already answered as a letter above. Here digits alone may follow the f: "f12"
  // passes, "fn" does not.
  if (key.size() >= 2 && key[0] == 'f' &&
      key.find_first_not_of("0123456789", 1) == std::string::npos)
    return upper(key);
  return std::nullopt;
}

// The path of the Request object the portal makes for a call with `token` from `unique_name`.
std::string request_path(std::string_view unique_name, std::string_view token) {
  // The portal builds this path from the caller's bus name without its colon and with dots made
  // underscores, so ":1.42" and token "quoma_CreateSession1" give
  // "/org/freedesktop/portal/desktop/request/1_42/quoma_CreateSession1". A path that differs in
  // one character would never match the Response signal.
  std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + std::string(token);
}

// All kinds share one counter, so no two tokens in the process are equal until it wraps. The first
// conversation may use "quoma_CreateSession1", "quoma_session2" and "quoma_BindShortcuts3". The
// text must stay within letters, digits and underscores because it becomes part of an object path.
std::string next_token(std::string_view kind) {
  static std::atomic<unsigned> counter{0};
  return "quoma_" + std::string(kind) + std::to_string(++counter);
}

}  // namespace

std::optional<std::string> portal_trigger(std::string_view accelerator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = accelerator.find('+', start);
    // The last part is pushed before the loop ends, so parts is never empty and back() below is
    // valid even for empty text. "Ctrl+" splits into "Ctrl" and an empty key, which is refused.
    parts.push_back(accelerator.substr(
        start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  std::string trigger;
  // Every part but the last must be a modifier. "Ctrl++A" fails here, since its empty middle part
  // is none.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto modifier = portal_modifier(lower(parts[i]));
    if (!modifier) return std::nullopt;
    trigger += *modifier + "+";
  }
  if (parts.back().empty()) return std::nullopt;
  const auto key = portal_key(parts.back());
  if (!key) return std::nullopt;
  return trigger + *key;
}

// Asks for the interface's version property and looks only at whether a reply came, not at the
// number. The call blocks the calling thread, for up to kCallTimeoutMs if the portal does not
// answer.
bool GlobalShortcutPortal::available(GDBusConnection* bus) {
  if (bus == nullptr) return false;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

// The steps of the conversation: CreateSession, then BindShortcuts, each answered by a Response
// signal on its Request object; then the Activated and Deactivated signals of the bound session.
struct GlobalShortcutPortal::Conversation {
  GDBusConnection* bus;
  std::string id;
  std::string description;
  std::string trigger;
  Handler handler;
  Outcome outcome;
  // Empty until session_made stores the handle; the destructor closes a session only when this is
  // set.
  std::string session{};
  guint response_subscription = 0;
  guint activated_subscription = 0;
  guint deactivated_subscription = 0;
  // The last state handed to the handler, by which on_shortcut drops repeated signals.
  bool pressed = false;
  bool finished = false;
  using Step = void (Conversation::*)(guint32 response, GVariant* results);

  // Runs the outcome at most once, however many paths report an end. The flag is set before the
  // call, so a nested finish() does nothing.
  void finish(std::optional<std::string> failure) {
    if (finished) return;
    finished = true;
    if (outcome) outcome(std::move(failure));
  }

  // Zero stands for no subscription, as GLib never hands it out as an identifier. Resetting it
  // makes a second call harmless.
  void drop_response_subscription() {
    if (response_subscription != 0)
      g_dbus_connection_signal_unsubscribe(bus, response_subscription);
    response_subscription = 0;
  }

  // Calls `method` with a fresh handle token, and runs `step` on the Response of its request.
  void ask(const char* method, GVariant* (*parameters)(Conversation&, const std::string& token),
           Step step) {
    const std::string token = next_token(method);
    const char* unique = g_dbus_connection_get_unique_name(bus);
    if (unique == nullptr) return finish("the session bus gave no name");
    // Listen before asking: the answer may come before the call returns.
    drop_response_subscription();
    // One slot is enough because the steps run strictly one after the other: the next ask() comes
    // from within the previous step.
    pending_step = step;
    response_subscription = g_dbus_connection_signal_subscribe(
        bus, kPortalName, kRequestInterface, "Response", request_path(unique, token).c_str(),
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Conversation::on_response, this, nullptr);
    // The timeout covers the method's own reply, which merely names the Request object. The
    // Response signal has no time limit here, so a user may take as long as they like over a
    // dialog.
    g_dbus_connection_call(bus, kPortalName, kPortalPath, kShortcutsInterface, method,
                           parameters(*this, token), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                           kCallTimeoutMs, nullptr, &Conversation::on_called, alive_token());
  }

  Step pending_step = nullptr;
  // Lives exactly as long as the conversation. A pending D-Bus call cannot be unsubscribed like a
  // signal, so it carries a weak pointer to this and finds out on completion whether the
  // conversation still exists.
  std::shared_ptr<Conversation*> alive = std::make_shared<Conversation*>(this);
  // The caller passes ownership of the heap copy to on_called, which frees it.
  gpointer alive_token() { return new std::weak_ptr<Conversation*>(alive); }

  static void on_called(GObject* source, GAsyncResult* result, gpointer data) {
    // Taken into a unique_ptr first, so the token is freed on every way out.
    std::unique_ptr<std::weak_ptr<Conversation*>> token(
        static_cast<std::weak_ptr<Conversation*>*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // The returned request path is not needed, since ask() already listens on the computed one.
    if (reply != nullptr) g_variant_unref(reply);
    // Empty once the conversation has been destroyed; then only the error is left to free.
    const auto self = token->lock();
    if (!self) {
      if (error != nullptr) g_error_free(error);
      return;
    }
    // A failed call ends the conversation, so its Response is no longer awaited. On success
    // nothing happens here and on_response carries on.
    if (error != nullptr) {
      std::string text = error->message;
      g_error_free(error);
      (*self)->drop_response_subscription();
      (*self)->finish("the shortcut portal refused: " + text);
    }
  }

  static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
    auto* self = static_cast<Conversation*>(data);
    // g_variant_get needs a value that fits its format string, so a signal of another shape is
    // dropped first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    // The order matters: the step may call ask(), which stores a new step and a new subscription.
    // Dropping the subscription after the step would cancel the one just made for BindShortcuts.
    const Step step = self->pending_step;
    self->drop_response_subscription();
    if (step != nullptr) (self->*step)(response, results);
    // The step only borrows results. After it returns, this function uses its locals alone and no
    // longer touches self.
    g_variant_unref(results);
  }

  // Two tokens go out: handle_token names the Request object that ask() listens on,
  // session_handle_token the session to be made.
  static GVariant* create_session_parameters(Conversation&, const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(next_token("session").c_str()));
    return g_variant_new("(a{sv})", &options);
  }

  static GVariant* bind_parameters(Conversation& self, const std::string& token) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(self.description.c_str()));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(self.trigger.c_str()));
    // The portal takes a list of shortcuts; this one has a single entry, the identifier with its
    // properties. Ending a builder hands its contents to the enclosing value, so the properties
    // are ended into the entry and the list into the call.
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(s@a{sv})", self.id.c_str(),
                          g_variant_builder_end(&properties));
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    return g_variant_new("(o@a(sa{sv})sa{sv})", self.session.c_str(),
                         g_variant_builder_end(&shortcuts), "", &options);
  }

  void start() { ask("CreateSession", &create_session_parameters, &Conversation::session_made); }

  void session_made(guint32 response, GVariant* results) {
    const gchar* handle = nullptr;
    // Response 0 means success. The path check matters because bind_parameters passes the handle
    // as a D-Bus object path, and GLib does not accept an invalid one there.
    if (response != 0 || !g_variant_lookup(results, "session_handle", "&s", &handle) ||
        !g_variant_is_object_path(handle)) {
      return finish("the shortcut portal made no session");
    }
    // Copied, because handle points into results, which on_response releases after this step.
    session = handle;
    // Both signals are subscribed before the binding is asked for, so a press right after it is
    // not missed.
    activated_subscription = g_dbus_connection_signal_subscribe(
        bus, kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Conversation::on_shortcut, this, nullptr);
    deactivated_subscription = g_dbus_connection_signal_subscribe(
        bus, kPortalName, kShortcutsInterface, "Deactivated", kPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Conversation::on_shortcut, this, nullptr);
    ask("BindShortcuts", &bind_parameters, &Conversation::bound);
  }

  // Success needs more than response 0: the portal's list must also contain our identifier. A
  // reply of 0 with an empty list is reported as not bound, and response 1 as declined by the
  // user.
  void bound(guint32 response, GVariant* results) {
    GVariant* shortcuts = nullptr;
    bool ours = false;
    if (response == 0 && g_variant_lookup(results, "shortcuts", "@a(sa{sv})", &shortcuts)) {
      GVariantIter iter;
      g_variant_iter_init(&iter, shortcuts);
      const gchar* bound_id = nullptr;
      GVariant* properties = nullptr;
      while (g_variant_iter_next(&iter, "(&s@a{sv})", &bound_id, &properties)) {
        if (id == bound_id) ours = true;
        g_variant_unref(properties);
      }
      g_variant_unref(shortcuts);
    }
    finish(ours
               ? std::nullopt
               : std::optional<std::string>(response == 1 ? "the user declined the shortcut"
                                                          : "the shortcut portal did not bind it"));
  }

  static void on_shortcut(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* signal, GVariant* parameters, gpointer data) {
    auto* self = static_cast<Conversation*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const gchar* session = nullptr;
    const gchar* shortcut = nullptr;
    guint64 timestamp = 0;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &shortcut, &timestamp, &options);
    g_variant_unref(options);
    // These signals come from the portal's one shared object path, so the session and the
    // identifier decide whether this one is ours.
    if (self->session != session || self->id != shortcut) return;
    const bool press = g_strcmp0(signal, "Activated") == 0;
    // A held combination is one press: a second Activated before the release changes nothing.
    if (press == self->pressed) return;
    self->pressed = press;
    try {
      // The callback is called from GLib's C code, which an exception must not cross.
      if (self->handler) self->handler(press ? ShortcutState::pressed : ShortcutState::released);
    } catch (...) {
      // The handler's failure stays inside this signal.
    }
  }

  // Removes the subscriptions first, as their callbacks hold a raw pointer to this object. The
  // Close call waits for no answer, and the bus reference goes last because everything above uses
  // it.
  ~Conversation() {
    drop_response_subscription();
    if (activated_subscription != 0)
      g_dbus_connection_signal_unsubscribe(bus, activated_subscription);
    if (deactivated_subscription != 0)
      g_dbus_connection_signal_unsubscribe(bus, deactivated_subscription);
    if (!session.empty()) {
      g_dbus_connection_call(bus, kPortalName, session.c_str(), "org.freedesktop.portal.Session",
                             "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                             nullptr, nullptr, nullptr);
    }
    g_object_unref(bus);
  }
};

// Takes its own reference on bus, which must not be null. If the bus has no unique name, outcome
// runs inside this constructor, before the caller holds the object.
GlobalShortcutPortal::GlobalShortcutPortal(GDBusConnection* bus, std::string id,
                                           std::string description, std::string trigger,
                                           Handler handler, Outcome outcome)
    : conversation_(new Conversation{G_DBUS_CONNECTION(g_object_ref(bus)), std::move(id),
                                     std::move(description), std::move(trigger), std::move(handler),
                                     std::move(outcome)}) {
  conversation_->start();
}

// Defined here because the unique_ptr needs the complete Conversation type to delete it.
GlobalShortcutPortal::~GlobalShortcutPortal() = default;

}  // namespace quoma::framework
