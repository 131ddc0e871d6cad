// Helpers for the workspace suites: calls as one account, team workspaces made through test
// control, pushes and pulls in a given workspace and rows of any synced table.
#pragma once

#include "service_fixture.h"
#include "text_rules.h"

namespace quoma::service::testing {

inline constexpr const char* kTime = "2025-01-01T00:00:00.000Z";

// A change of `table` whose every member was changed at `updated_at`.
inline Json row(const std::string& table, const std::string& id, const Json& fields,
                const std::string& updated_at = kTime) {
  Json change = item(id, fields, updated_at);
  change["table"] = table;
  return change;
}

// The helpers are public so that tables of cases can call them on the fixture.
class WorkspaceTest : public ServiceTest {
 public:
  using ServiceTest::ServiceTest;

  static std::string path_of(const std::string& workspace_id) {
    return "/auth/workspaces/" + encode_uri_component(workspace_id);
  }

  Answer as(const Account& who, const std::string& method, const std::string& path,
            const Json& body = nullptr, const std::string& scope = "") {
    auto headers = bearer(who);
    if (!scope.empty()) headers.emplace("x-scope", scope);
    return call(method, api(path), body.is_null() ? "" : compact_text(body), headers);
  }

  // A workspace made through test control with the accounts in their roles.
  std::string team(const std::vector<std::pair<const Account*, std::string>>& members,
                   const std::string& kind = "company", const std::string& name = "Team") {
    Json list = Json::array();
    for (const auto& [account, role] : members) {
      list.push_back({{"email", account->email}, {"role", role}});
    }
    const Answer made = call("POST", api("/__test/workspaces"),
                             compact_text(Json{{"kind", kind}, {"name", name}, {"members", list}}));
    EXPECT_EQ(made.status, 200) << made.body;
    return made.json()["workspaceId"];
  }

  Answer push_to(const Account& who, const std::string& workspace_id, const Json& changes) {
    const Json list = changes.is_array() ? changes : Json::array({changes});
    return as(who, "POST", "/v1/sync/push?protocol=2&build=b1", Json{{"changes", list}},
              workspace_id);
  }

  Answer pull_from(const Account& who, const std::string& workspace_id, std::int64_t since = 0) {
    auto headers = bearer(who, false);
    headers.emplace("x-scope", workspace_id);
    return call(
        "GET", api("/v1/sync/pull?since=" + std::to_string(since) + "&epoch=0&protocol=2&build=b1"),
        "", headers);
  }

  void seed(const std::string& workspace_id, const Json& changes) {
    const Answer seeded =
        call("POST", api("/__test/seed"),
             compact_text(Json{{"workspaceId", workspace_id}, {"changes", changes}}));
    ASSERT_EQ(seeded.status, 200) << seeded.body;
  }

  // The stored rows of a workspace's feed by "table/id".
  Json feed(const std::string& workspace_id) {
    const Json dump =
        call("GET", api("/__test/feed?workspaceId=" + encode_uri_component(workspace_id))).json();
    Json rows = Json::object();
    for (const auto& stored : dump["rows"]) {
      rows[stored["table"].get<std::string>() + "/" + stored["id"].get<std::string>()] =
          stored["data"];
    }
    return rows;
  }

  Json inbox(const Account& who) {
    return as(who, "GET", "/auth/notifications/inbox?limit=20").json()["items"];
  }

  // The join link of the newest invitation mail to the address.
  std::string invitation_link(const std::string& email) {
    const Json links = call("GET", api("/__test/invitations?email=" + encode_uri_component(email)))
                           .json()["links"];
    return links.empty() ? std::string() : links.back().get<std::string>();
  }

  // A new session of the account, as after signing in again.
  Account signed_in_again(const Account& who) {
    Account again = who;
    again.token = call("POST", api("/__test/sessions"), compact_text(Json{{"email", who.email}}))
                      .json()["token"];
    again.csrf = call("GET", api("/auth/session"), "", bearer(again, false)).json()["csrfToken"];
    return again;
  }

  static std::string token_of(const std::string& link) { return link.substr(link.rfind('/') + 1); }
};

}  // namespace quoma::service::testing
