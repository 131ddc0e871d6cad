/*
 * Follows a call through the router's checks: invoke key, permission for the calling origin,
 * handler lookup, and finally the reply. Tests register handlers on the fixture's plugins and send
 * calls; a dropped call yields no outcome, while a refused one yields an error text. The last test
 * covers how a page address is classed as local or remote.
 */
#include "support/channel_fixture.hpp"

namespace quoma::testing {
namespace {

using framework::Answer;
using framework::PluginCall;
using framework::Reply;

class Router : public ChannelTest {};

// A call with a wrong key gets no answer at all, not even an error. The keys tried are absent,
// empty, 32 characters ending in a capital F, and 16 characters long.
TEST_F(Router, DropsACallWithoutTheInvokeKeyAndRunsNothing) {
  int runs = 0;
  plugins->add("window", "set_title", [&](PluginCall&, const Reply& reply) {
    ++runs;
    reply.send(Answer::success());
  });
  for (std::optional<std::string> key :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("0123456789abcdef0123456789abcdeF"),
        std::optional<std::string>("0123456789abcdef")}) {
    for (const char* cmd : {"plugin:window|set_title", "notification_pending"}) {
      framework::Call call = make_call(cmd, JsonText{"{}"});
      call.key = key;
      EXPECT_FALSE(send(std::move(call)).has_value()) << cmd;
    }
  }
  // Runs whatever is still queued first, so that work started late would show in the counts below.
  queue->drain();
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(reminders->calls().empty());
}

TEST_F(Router, RefusesWhatThePermissionTableDoesNotGrant) {
  EXPECT_EQ(answer_of("Credential_get"), "err Command Credential_get not allowed by ACL");
  EXPECT_EQ(answer_of("plugin:window|close"), "err Command plugin:window|close not allowed by ACL");

  // The same command is answered for a local page, so the remote origin alone causes this refusal.
  framework::Call remote = make_call("notification_pending", JsonText{"{}"});
  remote.origin = config::Origin::remote("https://example.com/");
  EXPECT_EQ(send(std::move(remote))->answer.as_json(),
            "Command notification_pending not allowed by ACL");
  EXPECT_TRUE(reminders->calls().empty());
}

// Permission is checked before the handler is looked up: an ungranted key reads "not allowed by
// ACL", a granted one without handler "not found".
TEST_F(Router, AGrantedFacilityKeyWithoutHandlerIsNotFound) {
  EXPECT_EQ(answer_of("plugin:image|from_path"), "err Command plugin:image|from_path not found");
}

TEST_F(Router, HandsAGrantedFacilityKeyToItsHandler) {
  std::string seen;
  plugins->add("window", "set_title", [&](PluginCall& call, const Reply& reply) {
    // The handler gets the key split into facility and command and also whole; the final 1 is the
    // number of grants.
    seen = call.facility + "/" + call.command + "/" + call.key + "/" +
           std::to_string(call.grants.size());
    reply.send(Answer::success());
  });
  EXPECT_EQ(answer_of("plugin:window|set_title", JsonText{R"({"label":"main","value":"T"})"}),
            "ok null");
  EXPECT_EQ(seen, "window/set_title/plugin:window|set_title/1");
}

TEST_F(Router, AHandlerMayAnswerLaterFromAnotherThread) {
  plugins->add("event", "listen", [&](PluginCall&, const Reply& reply) {
    // The task may run after the handler has returned, so it captures its own copy of the reply.
    runtime->spawn([reply] { reply.send(Answer::success(7)); });
  });
  std::optional<Outcome> outcome = send("plugin:event|listen");
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->answer.as_json(), 7);
  EXPECT_EQ(outcome->answered_on, queue->main_thread());
}

// The router turns the exception into an error answer, so the page is not left waiting. The
// exception's own text "x" does not reach it.
TEST_F(Router, AThrowingHandlerIsStillAnsweredOnce) {
  plugins->add("os", "version", [](PluginCall&, const Reply&) { throw std::runtime_error("x"); });
  EXPECT_EQ(answer_of("plugin:os|version"), "err Command plugin:os|version failed");
}

TEST_F(Router, ClassifiesThePageOrigin) {
  EXPECT_EQ(framework::origin_of_page("quoma-app://localhost/index.html").kind,
            config::Origin::Kind::local);
  // Scheme and host must both match. The last address has the right scheme but no "//" and
  // therefore no host.
  for (const char* uri : {"https://localhost/", "quoma-app://other/", "file:///index.html",
                          "not a uri", "quoma-app:localhost"}) {
    config::Origin origin = framework::origin_of_page(uri);
    EXPECT_EQ(origin.kind, config::Origin::Kind::remote) << uri;
    EXPECT_EQ(origin.url, uri);
  }
}

}  // namespace
}  // namespace quoma::testing
