// A test fixture with one running service and helpers that act as a client would.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "crypto.h"
#include "service_process.h"

namespace quoma::service::testing {

inline std::string sha256_of(const std::string& bytes) { return sha256_hex(bytes); }

struct Account {
  std::string email;
  std::string user_id;
  std::string workspace_id;
  std::string token;
  std::string csrf;
};

// An items change whose every member was changed at `updated_at`.
inline Json item(const std::string& id, const Json& fields, const std::string& updated_at) {
  Json data{{"id", id}};
  Json times{{"id", updated_at}};
  for (const auto& [name, value] : fields.items()) {
    data[name] = value;
    times[name] = updated_at;
  }
  data["updatedAt"] = updated_at;
  times["updatedAt"] = updated_at;
  data["_fieldTimes"] = times;
  return Json{{"table", "items"}, {"id", id}, {"data", data}, {"updatedAt", updated_at}};
}

class ServiceTest : public ::testing::Test {
 protected:
  // Suites sign in many times from one client address, so the sign-in limits are off unless a
  // suite starts the service with arguments of its own.
  explicit ServiceTest(std::vector<std::string> arguments = {"--no-sign-in-limits"},
                       std::vector<std::string> environment = {})
      : service_(std::move(arguments), std::move(environment)) {}

  ServiceProcess service_;

  std::string api(const std::string& path) const { return service_.url() + path; }

  std::string unique_email(const std::string& name) {
    static std::atomic<int> counter{0};
    return name + "-" + std::to_string(++counter) + "-" + std::to_string(getpid()) + "@test.local";
  }

  // Signs in through the desktop path with the code from the test mail outbox.
  Answer verify_native(const std::string& email, const Json& extra = Json::object()) {
    EXPECT_EQ(call("POST", api("/auth/otp/request"), compact_text(Json{{"email", email}})).status,
              200);
    const Json mail = call("GET", api("/__test/mail?email=" + email)).json();
    Json body = extra;
    body["email"] = email;
    body["code"] = mail["messages"].back()["code"];
    return call("POST", api("/auth/native/otp/verify"), compact_text(body));
  }

  Account sign_in(const std::string& name) {
    const std::string email = unique_email(name);
    const Answer answer = verify_native(email, Json{{"consentVersion", "2026-01"}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    const Json json = answer.json();
    return {email, json["userId"], json["workspaceId"], json["nativeSession"]["token"],
            json["csrfToken"]};
  }

  // A further session of the account's user, made through test control.
  Account another_session(const Account& account) {
    const Json session =
        call("POST", api("/__test/sessions"), compact_text(Json{{"email", account.email}})).json();
    Account other = account;
    other.token = session["token"];
    other.csrf = session["csrfToken"];
    return other;
  }

  static httplib::Headers bearer(const Account& account, bool with_csrf = true) {
    httplib::Headers headers{{"Authorization", "QuomaSession " + account.token}};
    if (with_csrf) headers.emplace("x-csrf-token", account.csrf);
    return headers;
  }

  // `changes` is a list; a braced single change arrives as that change itself and is wrapped.
  Answer push(const Account& account, const Json& changes, const std::string& build = "b1") {
    const Json list = changes.is_array() ? changes : Json::array({changes});
    return call("POST", api("/v1/sync/push?protocol=2&build=" + build),
                compact_text(Json{{"changes", list}}), bearer(account));
  }

  Answer pull(const Account& account, std::int64_t since, const Json& epoch = 0) {
    const std::string epoch_text = epoch.is_string() ? epoch.get<std::string>() : epoch.dump();
    return call("GET",
                api("/v1/sync/pull?since=" + std::to_string(since) + "&epoch=" + epoch_text +
                    "&protocol=2&build=b1"),
                "", bearer(account, false));
  }
};

}  // namespace quoma::service::testing
