// The tool endpoint as an assistant uses it with a personal key: the protocol's handshake, the
// tool list, reading and changing tasks in the key's workspace (changes reach devices through
// the feed and the change stream), read-only keys and roles that may not write, limits, and
// failures answered as protocol errors.
#include "audit_log.h"
#include "change_stream_reader.h"
#include "workspace_fixture.h"

namespace quoma::service::testing {
namespace {

// Drives the tool endpoint over HTTP and checks the effects from outside it. A call goes from tool
// or tool_error through rpc, which wraps it in a JSON-RPC message, to post, which adds the key.
// What a tool wrote is then read back another way: by pulled_row with a user's session, from the
// workspace feed, or on a device's change stream. Tests share one signed-in owner and that owner's
// key, both made anew for each test. Rules about time are tested by moving the service's clock
// through /__test/clock.
const Json kReadWrite = {"quoma.tasks.read", "quoma.tasks.write"};
const Json kReadOnly = {"quoma.tasks.read"};

// Signs in an owner and makes a read and write key for the owner's own workspace before each test
// body. The constructor passes owner_ to make_key, so owner_ must stay declared before key_:
// members are initialized in the order of their declaration.
class McpEndpointTest : public WorkspaceTest {
 protected:
  McpEndpointTest() : owner_(sign_in("owner")), key_(make_key(owner_, kReadWrite)) {}

  // Makes a key through the account route, with the user's session, and returns its text. An empty
  // workspace leaves workspaceId out of the request, and the key then acts in the user's own
  // workspace. Failures use EXPECT because ASSERT needs a function that returns void.
  std::string make_key(const Account& who, const Json& scopes, const std::string& workspace = "") {
    Json body{{"name", "Assistant"}, {"scopes", scopes}};
    if (!workspace.empty()) body["workspaceId"] = workspace;
    const Answer made = as(who, "POST", "/auth/api-keys", body);
    EXPECT_EQ(made.status, 200) << made.body;
    return made.json()["key"];
  }

  // Sends the body exactly as given, so tests can pass malformed text and judge the raw HTTP
  // status. The key travels as a Bearer token, and Accept names both forms in which the protocol
  // lets a server answer.
  Answer post(const std::string& key, const std::string& body) {
    return call(
        "POST", api("/mcp"), body,
        {{"Authorization", "Bearer " + key}, {"Accept", "application/json, text/event-stream"}});
  }

  // Sends one request under a fresh id and returns the whole message, result or error alike. It
  // expects HTTP 200 even for a failed call, since a tool's failure is reported inside the
  // message. Requests refused with another status, such as 401 or 429, have to go through post.
  Json rpc(const std::string& key, const std::string& method, const Json& params = Json::object()) {
    const Answer answer = post(
        key, compact_text(Json{
                 {"jsonrpc", "2.0"}, {"id", ++next_id_}, {"method", method}, {"params", params}}));
    EXPECT_EQ(answer.status, 200) << answer.body;
    const Json message = answer.json();
    // The answer must carry the id of its own request; next_id_ still holds it because it was
    // incremented while the request was built.
    EXPECT_EQ(message["id"], next_id_);
    return message;
  }

  // The structured result of a tool call that succeeds.
  Json tool(const std::string& key, const std::string& name, const Json& arguments) {
    const Json message = rpc(key, "tools/call", {{"name", name}, {"arguments", arguments}});
    EXPECT_TRUE(message.contains("result")) << message.dump();
    return message["result"]["structuredContent"];
  }

  // The error of a tool call that fails.
  Json tool_error(const std::string& key, const std::string& name, const Json& arguments) {
    const Json message = rpc(key, "tools/call", {{"name", name}, {"arguments", arguments}});
    EXPECT_TRUE(message.contains("error")) << message.dump();
    return message["error"];
  }

  // Pulls from cursor 0, so the row is found however long ago it changed, and returns its data
  // member. A missing row fails the test and gives an empty object, so a later check that a field
  // is absent cannot pass unnoticed on a row that is not there.
  Json pulled_row(const Account& who, const std::string& id) {
    const Answer pulled = pull(who, 0);
    const Json page = pulled.json();
    for (const auto& change : page["changes"]) {
      if (change["id"] == id) return change["data"];
    }
    ADD_FAILURE() << "the device does not see " << id << " in " << pulled.body;
    return Json::object();
  }

  // Reads the first key in the user's list, so it suits a test where the user has a single key.
  // The request uses the session and not the key, so looking does not itself count as a use.
  Json last_used(const Account& who) {
    return as(who, "GET", "/auth/api-keys").json()["keys"][0]["lastUsedAt"];
  }

  Account owner_;
  std::string key_;
  int next_id_ = 0;
};

TEST_F(McpEndpointTest, TheHandshakeNamesTheServerAndItsToolsEachWithAnInputSchema) {
  const Json init = rpc(key_, "initialize",
                        {{"protocolVersion", "2025-06-18"},
                         {"capabilities", Json::object()},
                         {"clientInfo", {{"name", "test"}, {"version", "1"}}}});
  EXPECT_EQ(init["result"]["protocolVersion"], "2025-06-18");
  EXPECT_TRUE(init["result"]["capabilities"].contains("tools"));
  EXPECT_EQ(init["result"]["serverInfo"]["name"], "corvane-quoma");
  // A version the server does not know is not an error: the server answers with one it does speak,
  // and the client decides whether to go on.
  const Json unknown_version = rpc(key_, "initialize", {{"protocolVersion", "1999-01-01"}});
  EXPECT_EQ(unknown_version["result"]["protocolVersion"], "2025-11-25");

  // A notification has no id and gets no JSON answer, just 202 with an empty body. That is why it
  // goes through post: rpc would look for a message with a matching id.
  const Answer initialized =
      post(key_, R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  EXPECT_EQ(initialized.status, 202);
  EXPECT_TRUE(initialized.body.empty());
  EXPECT_EQ(rpc(key_, "ping")["result"], Json::object());

  const Json tools = rpc(key_, "tools/list")["result"]["tools"];
  std::vector<std::string> names;
  for (const auto& tool : tools) {
    names.push_back(tool["name"]);
    EXPECT_EQ(tool["inputSchema"]["type"], "object") << tool.dump();
    EXPECT_FALSE(tool["description"].get<std::string>().empty());
  }
  // The vectors are compared element by element, so a tool that is added, dropped or moved in the
  // list fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"list_tasks", "search_tasks", "get_task", "add_task",
                                             "update_task", "complete_task", "reopen_task",
                                             "list_projects", "list_areas", "list_tags"}));
  // The endpoint takes messages by POST; a GET, which the protocol uses to open a server stream,
  // is refused as a method even with a valid key.
  EXPECT_EQ(call("GET", api("/mcp"), "", {{"Authorization", "Bearer " + key_}}).status, 405);
}

TEST_F(McpEndpointTest, ATaskLineIsReadAsCaptureReadsItAndReachesDevicesThroughTheFeed) {
  const auto open_streams = [&] {
    return call("GET", api("/__test/streams?email=" + owner_.email)).json()["streams"];
  };
  StreamReader device(service_.url(), owner_);
  // The stream must be counted as open before the first task is added, or the change could be
  // announced before the device listens and the wait for it below would time out.
  ASSERT_TRUE(wait_until([&] { return open_streams() == 1; }));

  // The line says "buy milk tomorrow at 9 #home". Its date counts from the given today, so
  // 2026-03-10 gives 2026-03-11, and its hour is local time at 180 minutes ahead of UTC, so the
  // reminder at 09:00 is stored as 06:00Z. Date, hour and tag are taken out of the title.
  const Json added = tool(key_, "add_task",
                          {{"text", "купить молоко завтра в 9 #дом"},
                           {"today", "2026-03-10"},
                           {"utcOffsetMinutes", 180}})["task"];
  EXPECT_EQ(added["title"], "купить молоко");
  EXPECT_EQ(added["when"], "2026-03-11");
  EXPECT_EQ(added["tags"], Json({"дом"}));
  EXPECT_EQ(added["inbox"], false);
  EXPECT_TRUE(wait_until([&] { return device.changed_events() >= 1; }));

  const Json row = pulled_row(owner_, added["id"]);
  EXPECT_EQ(row["title"], "купить молоко");
  EXPECT_EQ(row["scheduledFor"], "2026-03-11");
  EXPECT_EQ(row["state"], "todo");
  EXPECT_EQ(row["type"], "task");
  EXPECT_EQ(row["reminders"][0]["at"], "2026-03-11T06:00:00.000Z");
  EXPECT_FALSE(row["order"].get<std::string>().empty());
  // A tool's write stamps the field with the same time as the row, as the sync of single fields
  // expects from a device's write.
  EXPECT_EQ(row["_fieldTimes"]["title"], row["updatedAt"]);

  const Json second = tool(key_, "add_task", {{"title", "Call the plumber"}})["task"];
  // A bare title has no date, project or tag, so the task lands in the inbox, unlike the one
  // above.
  EXPECT_EQ(second["inbox"], true);
  // Order keys are strings compared as text; the later task gets the greater key and so sorts
  // after the earlier one.
  EXPECT_GT(pulled_row(owner_, second["id"])["order"].get<std::string>(),
            row["order"].get<std::string>());
  const Json inbox = tool(key_, "list_tasks", {{"list", "inbox"}});
  ASSERT_EQ(inbox["tasks"].size(), 1u);
  EXPECT_EQ(inbox["tasks"][0]["id"], second["id"]);

  const Json completed = tool(key_, "complete_task", {{"id", second["id"]}})["task"];
  EXPECT_EQ(completed["completed"], true);
  EXPECT_EQ(pulled_row(owner_, second["id"])["state"], "done");
  // Three writes have been made by now, two additions and one completion, and each has to reach
  // the device as a change event.
  EXPECT_TRUE(wait_until([&] { return device.changed_events() >= 3; }));
  EXPECT_TRUE(tool(key_, "list_tasks", {{"list", "inbox"}})["tasks"].empty());
  EXPECT_EQ(tool(key_, "list_tasks", {{"list", "logbook"}})["tasks"][0]["id"], second["id"]);
  EXPECT_EQ(tool(key_, "reopen_task", {{"id", second["id"]}})["task"]["completed"], false);
  // Reopening removes completedAt from the row altogether; it does not leave a null behind.
  EXPECT_FALSE(pulled_row(owner_, second["id"]).contains("completedAt"));
  service_.stop();  // ends the device's stream
}

TEST_F(McpEndpointTest, ListsSearchAndUpdatesWorkOnTheDevicesRows) {
  // Seeds rows as devices store them, not as tools return them. The body of t1 is a rich text
  // document, and the extra braces around its content make arrays of one node: a doc holding one
  // paragraph holding one text. The rows differ in what should keep them out of a list: t1 has a
  // project, t2 a date, and t3 is deleted.
  seed(owner_.workspace_id,
       Json::array({row("projects", "p1", {{"name", "Garden"}, {"workflowId", "linear"}}),
                    row("headings", "h1", {{"projectId", "p1"}, {"title", "Spring"}}),
                    row("areas", "a1", {{"name", "Home"}}),
                    row("items", "t1",
                        {{"type", "task"},
                         {"title", "Plant tulips"},
                         {"projectId", "p1"},
                         {"order", "V"},
                         {"tags", {"outside"}},
                         {"body",
                          {{"type", "doc"},
                           {"content",
                            {{{"type", "paragraph"},
                              {"content", {{{"type", "text"}, {"text", "Red ones"}}}}}}}}}}),
                    row("items", "t2",
                        {{"title", "Water lawn"},
                         {"scheduledFor", "2026-03-09"},
                         {"evening", true},
                         {"order", "V"}}),
                    row("items", "t3", {{"title", "Old"}, {"deletedAt", kTime}}),
                    // A row written before rows carried their inbox flag.
                    row("items", "t4", {{"title", "Купить молоко"}, {"order", "W"}})}));

  // Notes are the plain text of the document tree, here its single paragraph.
  EXPECT_EQ(tool(key_, "get_task", {{"id", "t1"}})["task"]["notes"], "Red ones");
  EXPECT_EQ(tool(key_, "list_projects", Json::object())["projects"][0]["name"], "Garden");
  EXPECT_EQ(tool(key_, "list_areas", Json::object())["areas"][0]["name"], "Home");
  EXPECT_EQ(tool(key_, "list_tags", Json::object())["tags"],
            Json::array({{{"tag", "outside"}, {"openTasks", 1}}}));
  EXPECT_EQ(tool(key_, "list_tasks", {{"list", "project"}, {"projectId", "p1"}})["tasks"].size(),
            1u);
  // The evening task is dated 2026-03-09 and today is the 10th, so an evening task from an earlier
  // day is still listed.
  EXPECT_EQ(
      tool(key_, "list_tasks", {{"list", "evening"}, {"today", "2026-03-10"}})["tasks"][0]["id"],
      "t2");
  // The same task counts as upcoming when today is 2026-03-01, because the caller's today and not
  // the service's clock decides.
  EXPECT_EQ(
      tool(key_, "list_tasks", {{"list", "upcoming"}, {"today", "2026-03-01"}})["tasks"][0]["id"],
      "t2");
  // "RED" matches in the notes of t1, not in its title, and regardless of case. The next search
  // shows that case is also ignored for Cyrillic letters.
  EXPECT_EQ(tool(key_, "search_tasks", {{"query", "RED"}})["tasks"][0]["id"], "t1");
  EXPECT_EQ(tool(key_, "search_tasks", {{"query", "МОЛОКО"}})["tasks"][0]["id"], "t4");
  // With no inbox flag stored, t4 is judged by its other fields: it has no project and no date, so
  // it belongs to the inbox.
  const Json inbox = tool(key_, "list_tasks", {{"list", "inbox"}})["tasks"];
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_EQ(inbox[0]["id"], "t4");
  EXPECT_TRUE(tool(key_, "search_tasks", {{"query", "Old"}})["tasks"].empty());
  // A deleted row is still in the workspace, but a tool answers as if the id were unknown.
  EXPECT_EQ(tool_error(key_, "get_task", {{"id", "t3"}})["code"], -32004);

  // Just the named fields change: the tags and title checked below keep their seeded values.
  // Heading h1 belongs to p1, the task's project. The line break in the notes must survive being
  // stored and read back.
  const Json updated = tool(key_, "update_task",
                            {{"id", "t1"},
                             {"when", "2026-04-01"},
                             {"deadline", "2026-04-10"},
                             {"headingId", "h1"},
                             {"notes", "Red\nand yellow"}})["task"];
  EXPECT_EQ(updated["when"], "2026-04-01");
  EXPECT_EQ(updated["deadline"], "2026-04-10");
  EXPECT_EQ(updated["headingId"], "h1");
  EXPECT_EQ(updated["notes"], "Red\nand yellow");
  EXPECT_EQ(updated["tags"], Json({"outside"}));
  const Json stored = pulled_row(owner_, "t1");
  EXPECT_EQ(stored["title"], "Plant tulips");
  EXPECT_EQ(stored["_fieldTimes"]["scheduledFor"], stored["updatedAt"]);
  EXPECT_EQ(tool(key_, "complete_task", {{"id", "t1"}})["task"]["completed"], true);
  EXPECT_EQ(pulled_row(owner_, "t1")["state"], "done");
  EXPECT_EQ(tool_error(key_, "update_task", {{"id", "t1"}, {"headingId", "nowhere"}})["code"],
            -32004);
}

// Writing needs both a key with the write scope and a role that may write; lacking either gives
// -32003, and reading still works. The existing row t1 matters: with an unknown id, the refusal
// could be mistaken for a missing task.
TEST_F(McpEndpointTest, ReadOnlyKeysAndRolesThatMayNotWriteAreRefusedEveryWritingTool) {
  const std::string reader = make_key(owner_, kReadOnly);
  seed(owner_.workspace_id, Json::array({row("items", "t1", {{"title", "Kept"}, {"order", "V"}})}));
  for (const auto& [name, arguments] :
       std::vector<std::pair<std::string, Json>>{{"add_task", {{"title", "No"}}},
                                                 {"update_task", {{"id", "t1"}, {"title", "No"}}},
                                                 {"complete_task", {{"id", "t1"}}},
                                                 {"reopen_task", {{"id", "t1"}}}}) {
    const Json error = tool_error(reader, name, arguments);
    EXPECT_EQ(error["code"], -32003) << name;
    EXPECT_NE(error["message"].get<std::string>().find("only read"), std::string::npos);
  }
  EXPECT_EQ(tool(reader, "get_task", {{"id", "t1"}})["task"]["title"], "Kept");
  // The seeded row is still the one entry in the feed, so none of the refused calls wrote
  // anything.
  EXPECT_EQ(feed(owner_.workspace_id).size(), 1u);

  const Account guest = sign_in("guest");
  const std::string team_id = team({{&owner_, "owner"}, {&guest, "guest"}});
  // This key has the write scope, so the refusal that follows comes from the guest's role in the
  // team.
  const std::string guests_key = make_key(guest, kReadWrite, team_id);
  EXPECT_EQ(tool_error(guests_key, "add_task", {{"title", "Sneaky"}})["code"], -32003);
  EXPECT_TRUE(feed(team_id).empty());
  EXPECT_TRUE(tool(guests_key, "list_tasks", {{"list", "inbox"}})["tasks"].empty());

  // Keys act only in their own workspace.
  const std::string owners_team_key = make_key(owner_, kReadWrite, team_id);
  tool(owners_team_key, "add_task", {{"title", "Team task"}});
  EXPECT_EQ(feed(team_id).size(), 1u);
  // Both keys belong to the same owner, yet the key for the owner's own workspace does not find
  // the team's task.
  EXPECT_EQ(tool(key_, "search_tasks", {{"query", "Team"}})["tasks"].size(), 0u);
}

TEST_F(McpEndpointTest, RevokedExpiredAndUnknownKeysAreRefusedAtOnce) {
  // The key works here first, so the 401 after its deletion can be put down to the deletion.
  EXPECT_EQ(rpc(key_, "ping")["result"], Json::object());
  const Json keys = as(owner_, "GET", "/auth/api-keys").json()["keys"];
  ASSERT_EQ(as(owner_, "DELETE", "/auth/api-keys/" + keys[0]["id"].get<std::string>()).status, 200);
  const Answer revoked = post(key_, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  EXPECT_EQ(revoked.status, 401);
  EXPECT_EQ(revoked.json()["error"]["code"], -32001);
  // In turn: no credentials, the scheme without a key, a key that was not issued, and a valid
  // session token. The last shows that a session does not open this endpoint.
  const std::vector<std::string> headers = {"", "Bearer ", "Bearer cvq_0",
                                            "QuomaSession " + owner_.token};
  for (const auto& header : headers) {
    EXPECT_EQ(call("POST", api("/mcp"), R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                   {{"Authorization", header}})
                  .status,
              401)
        << header;
  }

  const Answer made = as(owner_, "POST", "/auth/api-keys", {{"name", "Day"}, {"expiresInDays", 1}});
  const std::string day_key = made.json()["key"];
  EXPECT_EQ(post(day_key, R"({"jsonrpc":"2.0","id":1,"method":"ping"})").status, 200);
  // 86400000 ms is 24 hours, the key's whole life of one day. Some real time has also passed since
  // it was made, so the clock is at or beyond its expiry.
  ASSERT_EQ(call("POST", api("/__test/clock"), R"({"offsetMs":86400000})").status, 200);
  EXPECT_EQ(post(day_key, R"({"jsonrpc":"2.0","id":1,"method":"ping"})").status, 401);
}

// Follows one key across the minute: a use 30 seconds after the first leaves the recorded time
// alone, and a use after 61 seconds replaces it.
TEST_F(McpEndpointTest, TheLastUseIsRecordedAtMostOnceAMinute) {
  EXPECT_TRUE(last_used(owner_).is_null());
  rpc(key_, "ping");
  const Json first = last_used(owner_);
  ASSERT_TRUE(first.is_string());
  ASSERT_EQ(call("POST", api("/__test/clock"), R"({"offsetMs":30000})").status, 200);
  rpc(key_, "ping");
  EXPECT_EQ(last_used(owner_), first);
  ASSERT_EQ(call("POST", api("/__test/clock"), R"({"offsetMs":61000})").status, 200);
  rpc(key_, "ping");
  // The difference is compared with "at least" because real time runs on between the calls in
  // addition to the 61000 ms offset. A time that cannot be parsed counts as 0.
  EXPECT_GE(ms_from_iso(last_used(owner_)).value_or(0) - ms_from_iso(first).value_or(0), 61000);
}

TEST_F(McpEndpointTest, MalformedMessagesAndArgumentsAreProtocolErrors) {
  struct Case {
    const char* body;
    int status;
    int code;
  };
  // HTTP status and error code are separate here. A body that is not one JSON object gets 400,
  // whether it is unreadable (-32700) or a batch (-32600). A single object with a bad envelope,
  // method or params gets 200 with the error inside.
  const std::vector<Case> envelopes = {
      {"not json", 400, -32700},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", 400, -32600},
      {R"({"id":1,"method":"ping"})", 200, -32600},
      {R"({"jsonrpc":"2.0","id":{"x":1},"method":"ping"})", 200, -32600},
      {R"({"jsonrpc":"2.0","id":1,"method":"resources/list"})", 200, -32601},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{}})", 200, -32600},
  };
  for (const auto& c : envelopes) {
    const Answer answer = post(key_, c.body);
    EXPECT_EQ(answer.status, c.status) << c.body;
    EXPECT_EQ(answer.json()["error"]["code"], c.code) << c.body << " " << answer.body;
  }
  // 70 * 1024 is 71680 bytes. The body is refused for its size with 413, not with the 400 that
  // unreadable text gets.
  EXPECT_EQ(post(key_, std::string(70 * 1024, ' ')).status, 413);

  // Each call has a sound envelope and one bad thing in its name or arguments: an unknown tool, a
  // missing or wrongly typed argument, a value out of range such as the date 2026-02-30, or a
  // project id that names nothing.
  const std::vector<std::pair<std::string, Json>> calls = {
      {"no_such_tool", Json::object()},
      {"list_tasks", {{"list", "everything"}}},
      {"list_tasks", {{"list", "project"}}},
      {"list_tasks", {{"list", "inbox"}, {"limit", 0}}},
      {"list_tasks", {{"list", "inbox"}, {"today", "2026-02-30"}}},
      {"add_task", Json::object()},
      {"add_task", {{"title", "   "}}},
      {"add_task", {{"title", std::string(2001, 'x')}}},
      {"add_task", {{"title", "x"}, {"when", "later"}}},
      {"add_task", {{"title", "x"}, {"tags", "home"}}},
      {"add_task", {{"title", "x"}, {"projectId", "nowhere"}}},
      {"get_task", Json::object()},
      {"search_tasks", {{"query", 5}}},
  };
  for (const auto& [name, arguments] : calls) {
    const Json error = tool_error(key_, name, arguments);
    EXPECT_TRUE(error["code"] == -32602 || error["code"] == -32004) << name << arguments.dump();
    EXPECT_FALSE(error["message"].get<std::string>().empty());
  }
  // None of the refused additions left a row behind, so arguments are checked before anything is
  // stored.
  EXPECT_TRUE(feed(owner_.workspace_id).empty());
}

TEST_F(McpEndpointTest, AResultTooLargeToSendIsAnErrorThatSaysToAskForLess) {
  // Devices may store titles longer than a tool would accept.
  Json rows = Json::array();
  // 200 titles of 6000 characters make 1200000 characters in all, too much for one answer, while a
  // page of 20 has 120000 and fits. The rows are seeded because add_task refuses titles even of
  // 2001 characters.
  for (int i = 0; i < 200; ++i) {
    rows.push_back(row("items", "big" + std::to_string(i),
                       {{"title", std::string(6000, 'x')}, {"inbox", true}, {"order", "V"}}));
  }
  seed(owner_.workspace_id, rows);
  const Json error = tool_error(key_, "list_tasks", {{"list", "inbox"}, {"limit", 200}});
  EXPECT_EQ(error["code"], -32002);
  EXPECT_NE(error["message"].get<std::string>().find("fewer"), std::string::npos);
  const Json page = tool(key_, "list_tasks", {{"list", "inbox"}, {"limit", 20}});
  EXPECT_EQ(page["tasks"].size(), 20u);
  // The total counts all matching tasks, not those on the page, so with truncated the caller can
  // tell that 180 are left out.
  EXPECT_EQ(page["total"], 200);
  EXPECT_EQ(page["truncated"], true);
}

TEST_F(McpEndpointTest, AKeyMayMakeOnlySoManyRequestsAMinute) {
  int admitted = 0;
  Answer last;
  // The bound ends the loop even if no request is ever refused; admitted would then be 201 and the
  // check below would fail. Otherwise last holds the first refused answer, that of request 121.
  while (admitted <= 200) {
    last = post(key_, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    if (last.status != 200) break;
    ++admitted;
  }
  EXPECT_EQ(admitted, 120);
  EXPECT_EQ(last.status, 429);
  EXPECT_EQ(last.json()["error"]["code"], -32001);
  // The limit is counted per key: another key of the same owner works while the first is held
  // back.
  EXPECT_EQ(rpc(make_key(owner_, kReadOnly), "ping")["result"], Json::object());
  // More than a minute later the first key is admitted again.
  ASSERT_EQ(call("POST", api("/__test/clock"), R"({"offsetMs":61000})").status, 200);
  EXPECT_EQ(post(key_, R"({"jsonrpc":"2.0","id":1,"method":"ping"})").status, 200);
}

}  // namespace
}  // namespace quoma::service::testing
