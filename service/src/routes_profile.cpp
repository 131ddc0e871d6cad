// Profile, avatar, feedback and preferences of the signed-in account.
#include <algorithm>
#include <vector>

#include "http_support.h"
#include "request_guard.h"
#include "routes.h"
#include "session_answer.h"

namespace quoma::service {
namespace {

// Stores what signed-in users say about themselves: profile, picture, feedback and preferences.
// The handlers validate the whole input before the first write, so a refused request changes
// nothing. Profile and avatar changes end in answer_session, which reads the account again and
// returns the new session data; the preference routes answer just ok. Feedback is written straight
// to its two tables in one transaction, while the other changes go through state.accounts.
constexpr std::size_t kSmallBody = 64 * 1024;
constexpr std::size_t kMaxAvatarBytes = 2 * 1024 * 1024;
// A feedback form holds up to three images of 10 MiB each beside its texts.
constexpr std::size_t kMaxFeedbackImages = 3;
constexpr std::size_t kMaxFeedbackImageBytes = 10 * 1024 * 1024;
// 3 * 10 MiB + 1 MiB = 31 MiB; the extra MiB leaves room for the texts and the multipart framing.
constexpr std::size_t kMaxFeedbackBytes = kMaxFeedbackImages * kMaxFeedbackImageBytes + 1024 * 1024;
// Counted in bytes. It bounds the display name and also the entries checked by short_text_list.
constexpr std::size_t kMaxNameLength = 200;
constexpr std::size_t kMaxMessageCharacters = 2000;
constexpr std::size_t kMaxEmailLength = 320;
constexpr std::size_t kMaxLocaleLength = 35;
constexpr std::size_t kMaxSystemInfoLength = 2000;
constexpr std::size_t kMaxListEntries = 1000;

// The user in the session was loaded before the change, so it is replaced in a copy by the stored
// one. The dereference relies on the account still existing.
void answer_session(ServiceState& state, Response& res, const RequestSession& session) {
  RequestSession fresh = session;
  fresh.user = *state.accounts.user_by_id(session.user.id);
  send_json(res, 200, signed_in_answer(state, fresh));
}

// An empty list passes. Null is not an array, so a missing member that was read as Json() is
// refused.
bool short_text_list(const Json& value) {
  if (!value.is_array() || value.size() > kMaxListEntries) return false;
  for (const auto& entry : value) {
    if (!entry.is_string() || entry.get<std::string>().size() > kMaxNameLength) return false;
  }
  return true;
}

bool favorite_list(const Json& value) {
  if (!value.is_array() || value.size() > kMaxListEntries) return false;
  for (const auto& entry : value) {
    // The object test must come first, as value() throws on other types. kind and id are put into
    // a list of two so that the same text rule applies; a missing one becomes null and fails it.
    if (!entry.is_object() ||
        !short_text_list(Json::array({entry.value("kind", Json()), entry.value("id", Json())}))) {
      return false;
    }
  }
  return true;
}

// Tests the form, not whether the zone exists: "Europe/Berlin" passes, and so does an unknown name
// made of the same characters. A space or a dot is refused.
bool valid_time_zone(const std::string& zone) {
  if (zone.empty() || zone.size() > 64) return false;
  for (const char c : zone) {
    const bool allowed =
        std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+';
    if (!allowed) return false;
  }
  return true;
}

// Characters as the form counts them: a UTF-8 text has at most as many code points as UTF-16 units.
std::size_t code_points(const std::string& text) {
  // Counts the bytes that do not continue a character, that is, those not of the form 10xxxxxx.
  // "é" is 0xC3 0xA9; the second byte masked with 0xC0 gives 0x80 and is skipped, so the count is
  // 1.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// One uploaded part; name and type are those the client stated.
struct FeedbackImage {
  std::string file_name;
  std::string content_type;
  std::string bytes;
};

// Compares the whole text, so a type with a parameter after it does not match.
bool accepted_image_type(const std::string& type) {
  return type == "image/png" || type == "image/jpeg" || type == "image/gif" || type == "image/webp";
}

// The form's rules: one of the three kinds, a message or at least one image, short texts, at most
// three images of the accepted types and sizes. Empty when the report may be stored.
std::string feedback_refusal(const std::string& type, const std::string& message,
                             const std::string& email, const std::string& locale,
                             const std::string& system_info,
                             const std::vector<FeedbackImage>& images) {
  // The tests run in order and the first that fails gives the message.
  if (type != "feedback" && type != "bug" && type != "idea")
    return "type must be feedback, bug or idea";
  if (message.empty() && images.empty()) return "a message or an image is required";
  // Counted in characters, unlike the other texts, which are measured in bytes: 2000 times "é" is
  // 4000 bytes and still passes.
  if (code_points(message) > kMaxMessageCharacters) return "the message is too long";
  if (email.size() > kMaxEmailLength || locale.size() > kMaxLocaleLength ||
      system_info.size() > kMaxSystemInfoLength) {
    return "email, locale or systemInfo is too long";
  }
  if (images.size() > kMaxFeedbackImages) return "at most three images";
  for (const auto& image : images) {
    if (!accepted_image_type(image.content_type)) return "images must be PNG, JPEG, GIF or WebP";
    if (image.bytes.size() > kMaxFeedbackImageBytes) return "an image is over 10 MiB";
  }
  return {};
}

// Tells an absent member from a null one: absent leaves the value as it is, null clears it. At
// least one of the two must be present.
void patch_profile(ServiceState& state, const Request& req, Response& res,
                   RequestSession& session) {
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const bool has_name = body->contains("fullName");
  const bool has_gender = body->contains("gender");
  if (!has_name && !has_gender) {
    send_error(res, 400, "invalid_request", "nothing to change");
    return;
  }
  std::optional<std::string> name;
  if (has_name) {
    const Json& value = (*body)["fullName"];
    if (!value.is_null() &&
        (!value.is_string() || value.get<std::string>().size() > kMaxNameLength)) {
      send_error(res, 400, "invalid_request", "fullName must be a short text or null");
      return;
    }
    // An empty text leaves name unset, so it clears the display name just as null does.
    if (value.is_string() && !value.get<std::string>().empty()) name = value.get<std::string>();
  }
  std::optional<std::string> gender;
  if (has_gender) {
    const Json& value = (*body)["gender"];
    // Other types and the empty text fail this comparison too, so only null clears the gender.
    if (!value.is_null() && value != "female" && value != "male") {
      send_error(res, 400, "invalid_request", "gender must be \"female\", \"male\" or null");
      return;
    }
    if (value.is_string()) gender = value.get<std::string>();
  }
  // Written after both values are validated, so a bad gender does not leave a changed name behind.
  if (has_name) state.accounts.set_display_name(session.user.id, name);
  if (has_gender) state.accounts.set_gender(session.user.id, gender);
  answer_session(state, res, session);
}

// Takes a report as a multipart form or as JSON and brings both into the same variables, so one
// set of rules and one way of storing serve both.
void post_feedback(ServiceState& state, const Request& req, Response& res,
                   RequestSession& session) {
  std::string type, message, email, locale, system_info;
  std::vector<FeedbackImage> images;
  const bool multipart = req.is_multipart_form_data();
  if (multipart) {
    // A missing field becomes an empty text, which feedback_refusal then judges.
    auto field = [&req](const char* name) {
      return req.has_file(name) ? req.get_file_value(name).content : std::string();
    };
    type = field("type");
    message = field("message");
    email = field("email");
    locale = field("locale");
    system_info = field("systemInfo");
    // Several parts can share the name "attachments", so the whole range is collected. Their
    // number and sizes are checked later in feedback_refusal.
    const auto [begin, end] = req.files.equal_range("attachments");
    for (auto it = begin; it != end; ++it) {
      images.push_back({it->second.filename, it->second.content_type, it->second.content});
    }
  } else {
    // JSON brings no images, so a message is required on this way. Its body is held to 64 KiB
    // although the route admits far more for forms.
    const auto body = json_body(req, res, kSmallBody);
    if (!body) return;
    auto text = [&body](const char* name) {
      const auto it = body->find(name);
      // A value of another type is treated as missing instead of causing an exception.
      return it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    type = text("type");
    message = text("message");
    email = text("email");
    locale = text("locale");
    system_info = text("systemInfo");
  }
  const std::string refusal = feedback_refusal(type, message, email, locale, system_info, images);
  if (!refusal.empty()) {
    send_error(res, 400, "invalid_request", refusal);
    return;
  }
  // The report and its images are stored together, so a failure halfway does not leave a report
  // with some of its images.
  Transaction transaction(state.db);
  // The id is known after step, which runs the insert and gives the RETURNING row. The lambda ends
  // the statement's life before the images are inserted.
  const std::int64_t feedback_id = [&] {
    auto insert = state.db.prepare(
        "INSERT INTO feedback(user_id, type, message, email, locale, system_info, created_at) "
        "VALUES(?, ?, ?, ?, ?, ?, ?) RETURNING id");
    insert.bind(1, session.user.id)
        .bind(2, type)
        .bind(3, message)
        .bind(4, email)
        .bind(5, locale)
        .bind(6, system_info)
        .bind(7, state.clock.now_ms())
        .step();
    return insert.integer(0);
  }();
  for (const auto& image : images) {
    // The bytes are wrapped in Blob to be bound as binary data, apart from the texts beside them.
    state.db
        .prepare(
            "INSERT INTO feedback_files(feedback_id, file_name, content_type, bytes) "
            "VALUES(?, ?, ?, ?)")
        .bind(1, feedback_id)
        .bind(2, image.file_name)
        .bind(3, image.content_type)
        .bind(4, Blob{image.bytes})
        .run();
  }
  transaction.commit();
  send_json(res, 200, Json{{"ok", true}});
}

}  // namespace

// The routes that take large bodies pass their own limit as the last argument; it must be no
// smaller than what their handler accepts.
void register_profile_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path;

  server.Patch(base + "/auth/profile",
               signed_in_write(state, [&state](const auto& req, auto& res, auto& session) {
                 patch_profile(state, req, res, session);
               }));

  server.Post(
      base + "/auth/avatar",
      signed_in_write(
          state,
          [&state](const auto& req, auto& res, auto& session) {
            const std::string type = media_type_of(req.get_header_value("Content-Type"));
            // Taken from accepted_body_types instead of a second list here, so the types stay in
            // one place.
            const auto image_types = accepted_body_types("/auth/avatar");
            if (std::find(image_types.begin(), image_types.end(), type) == image_types.end()) {
              send_error(res, 415, "unsupported_media_type", "the avatar must be an image");
              return;
            }
            // An empty body gets 413 as well; exactly 2 MiB is accepted.
            if (req.body.empty() || req.body.size() > kMaxAvatarBytes) {
              send_error(res, 413, "payload_too_large", "the avatar is empty or too large");
              return;
            }
            // The type is kept with the picture, because the avatar GET sends it back as the
            // content type.
            state.accounts.set_avatar(session.user.id, req.body, type);
            answer_session(state, res, session);
          }),
      kMaxAvatarBytes);

  server.Delete(base + "/auth/avatar",
                signed_in_write(state, [&state](const auto&, auto& res, auto& session) {
                  state.accounts.clear_avatar(session.user.id);
                  answer_session(state, res, session);
                }));

  // Registered without a session wrapper, so it takes the database lock itself.
  server.Get(base + R"(/auth/avatar/([^/]+))", [&state](const Request& req, Response& res) {
    auto lock = state.db.lock();
    const auto avatar = state.accounts.avatar(path_param(req, 0));
    if (!avatar) {
      send_error(res, 404, "not_found", "no avatar");
      return;
    }
    // "private" keeps the picture out of shared caches; 86400 seconds let a browser reuse it for a
    // day.
    res.set_header("Cache-Control", "private, max-age=86400");
    res.set_content(avatar->first, avatar->second);
  });

  server.Post(
      base + "/auth/feedback",
      signed_in_write(state, [&state](const auto& req, auto& res,
                                      auto& session) { post_feedback(state, req, res, session); }),
      kMaxFeedbackBytes);

  server.Put(base + "/auth/prefs/work-mounts",
             signed_in_write(state, [&state](const auto& req, auto& res, auto& session) {
               const auto body = json_body(req, res, kSmallBody);
               if (!body) return;
               // A missing member becomes null and is refused, while an empty list is accepted and
               // stored.
               const Json ids = body->value("workMountIds", Json());
               if (!short_text_list(ids)) {
                 send_error(res, 400, "invalid_request", "workMountIds must be a list of ids");
                 return;
               }
               state.accounts.set_work_mounts(session.user.id, ids);
               send_json(res, 200, Json{{"ok", true}});
             }));

  server.Put(base + "/auth/prefs/favorites",
             signed_in_write(state,
                             [&state](const auto& req, auto& res, auto& session) {
                               // 4 * 64 KiB = 256 KiB. The route is registered with the same
                               // limit, so the two must be changed together.
                               const auto body = json_body(req, res, kSmallBody * 4);
                               if (!body) return;
                               const Json favorites = body->value("favorites", Json());
                               if (!favorite_list(favorites)) {
                                 send_error(res, 400, "invalid_request",
                                            "favorites must be a list of {kind, id}");
                                 return;
                               }
                               state.accounts.set_favorites(session.user.id, favorites);
                               send_json(res, 200, Json{{"ok", true}});
                             }),
             kSmallBody * 4);

  server.Put(base + "/auth/prefs/time-zone",
             signed_in_write(state, [&state](const auto& req, auto& res, auto& session) {
               const auto body = json_body(req, res, kSmallBody);
               if (!body) return;
               const Json zone = body->value("timeZone", Json());
               // is_string comes first because get<std::string> throws on other types, including
               // the null of a missing member.
               if (!zone.is_string() || !valid_time_zone(zone.get<std::string>())) {
                 send_error(res, 400, "invalid_request", "timeZone must be an IANA zone name");
                 return;
               }
               state.accounts.set_time_zone(session.user.id, zone.get<std::string>());
               send_json(res, 200, Json{{"ok", true}});
             }));
}

}  // namespace quoma::service
