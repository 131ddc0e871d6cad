// The role table cell by cell: every action on a fresh team workspace, by its owner, an admin, a
// member, a guest and an outsider, with the status each gets; a refused write changes nothing.
#include <functional>

#include "workspace_fixture.h"

namespace quoma::service::testing {
namespace {

// Runs a table of actions against team workspaces and compares the status each role gets with the
// expected one. A cell's function prepares what its action needs, performs it as the given actor
// and returns the answer, which the loop checks. The accounts are shared by all runs of a test,
// whereas the workspace is made anew for each run, so actions that delete or demote cannot affect
// the next. Two further tests follow a refused push and a removed member through the feed, the
// audit trail and the session.
class WorkspaceRolesTest : public WorkspaceTest {
 protected:
  WorkspaceRolesTest()
      : owner_(sign_in("owner")),
        admin_(sign_in("admin")),
        member_(sign_in("member")),
        guest_(sign_in("guest")),
        outsider_(sign_in("outsider")),
        target_(sign_in("target")) {}

  // A team with the four roles and a member to act on.
  std::string fresh_team() {
    // The outsider is left out on purpose of the list, and target_ is a plain member so that
    // removing or demoting it never hits the acting account. The name stays at the default "Team",
    // which the delete action has to repeat as confirmation.
    return team({{&owner_, "owner"},
                 {&admin_, "admin"},
                 {&member_, "member"},
                 {&guest_, "guest"},
                 {&target_, "member"}});
  }

  Account owner_, admin_, member_, guest_, outsider_, target_;
};

// One row of the role table. The function receives the fixture as an argument, which is why the
// helpers it calls must be public.
struct Cell {
  const char* action;
  // Runs the action as the account in a fresh workspace.
  std::function<Answer(WorkspaceRolesTest&, const std::string& workspace, const Account& actor)>
      run;
  // Expected HTTP statuses, in the order in which the actors are listed in the test.
  int owner, admin, member, guest, outsider;
};

TEST_F(WorkspaceRolesTest, EveryActionAnswersEachRoleAsTheRoleTableSays) {
  // Captured by reference and raised before use, so the five runs invite "invitee1" to "invitee5"
  // and no address is invited twice.
  int invite_counter = 0;
  // An outsider gets 404 on routes that name the workspace in the path, but 403 on those that name
  // it in the x-scope header. Members whose role is too low get 403 on both kinds.
  const std::vector<Cell> cells = {
      {"see the members",
       [](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "GET", t.path_of(ws) + "/members");
       },
       200, 200, 200, 200, 404},
      {"change a member's role",
       [this](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "PATCH", t.path_of(ws) + "/members/" + target_.user_id,
                     Json{{"role", "guest"}});
       },
       200, 200, 403, 403, 404},
      {"remove a member",
       [this](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "DELETE", t.path_of(ws) + "/members/" + target_.user_id);
       },
       200, 200, 403, 403, 404},
      {"change the owner's role",
       [this](auto& t, const auto& ws, const auto& actor) {
         // Even the owner is refused here, so the owner's role cannot be given up through this
         // route.
         return t.as(actor, "PATCH", t.path_of(ws) + "/members/" + owner_.user_id,
                     Json{{"role", "member"}});
       },
       403, 403, 403, 403, 404},
      {"add a member",
       [this](auto& t, const auto& ws, const auto& actor) {
         // The added account is the outsider, who is in no fresh team. In the outsider's own run
         // this means trying to add itself, which still gives 404.
         return t.as(actor, "POST", t.path_of(ws) + "/members",
                     Json{{"userId", outsider_.user_id}, {"role", "member"}});
       },
       200, 200, 403, 403, 404},
      {"invite by e-mail",
       [&invite_counter](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "POST", t.path_of(ws) + "/invites",
                     Json{{"email", "invitee" + std::to_string(++invite_counter) + "@test.local"},
                          {"role", "member"}});
       },
       200, 200, 403, 403, 404},
      {"list the invitations",
       [](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "GET", t.path_of(ws) + "/invites");
       },
       200, 200, 403, 403, 404},
      {"revoke an invitation",
       [this](auto& t, const auto& ws, const auto& actor) {
         // The owner creates the invitation in every run, so the status returned below depends
         // only on who revokes it.
         const Json made = t.as(owner_, "POST", t.path_of(ws) + "/invites",
                                Json{{"email", "revoked@test.local"}, {"role", "guest"}})
                               .json();
         return t.as(actor, "DELETE",
                     t.path_of(ws) + "/invites/" + made["invite"]["id"].get<std::string>());
       },
       200, 200, 403, 403, 404},
      {"fetch the invite link",
       [](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "GET", t.path_of(ws) + "/invite-link");
       },
       200, 200, 403, 403, 404},
      {"create the invite link",
       [](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "POST", t.path_of(ws) + "/invite-link", Json{{"role", "member"}});
       },
       200, 200, 403, 403, 404},
      {"remove the invite link",
       [](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "DELETE", t.path_of(ws) + "/invite-link");
       },
       200, 200, 403, 403, 404},
      {"leave",
       [](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "POST", t.path_of(ws) + "/leave");
       },
       403, 200, 200, 200, 404},
      {"delete the workspace",
       [](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "DELETE", t.path_of(ws), Json{{"confirmName", "Team"}});
       },
       200, 403, 403, 403, 404},
      {"restore the deleted workspace",
       [this](auto& t, const auto& ws, const auto& actor) {
         // There must be a deleted workspace to restore, and the owner is the only role that may
         // delete one, so the owner does it whoever the actor is.
         EXPECT_EQ(t.as(owner_, "DELETE", t.path_of(ws), Json{{"confirmName", "Team"}}).status,
                   200);
         return t.as(actor, "POST", t.path_of(ws) + "/restore");
       },
       200, 403, 403, 403, 404},
      {"switch to the workspace and back",
       [](auto& t, const auto& ws, const auto& actor) {
         // The first answer is kept and returned after switching back. The switch back keeps the
         // account, which later cells use again, from staying on this team; it must work for the
         // outsider too, whose first switch fails.
         const Answer switched = t.as(actor, "POST", "/auth/workspace", Json{{"workspaceId", ws}});
         EXPECT_EQ(t.as(actor, "POST", "/auth/workspace", Json{{"workspaceId", actor.workspace_id}})
                       .status,
                   200);
         return switched;
       },
       200, 200, 200, 200, 404},
      {"move a project out",
       [](auto& t, const auto& ws, const auto& actor) {
         // Seeding goes through test control and not through a push by the actor, so the project
         // is there even for a guest or an outsider, and only the move itself is judged.
         t.seed(ws, Json::array({row("projects", "p-out", {{"name", "Out"}})}));
         return t.as(actor, "POST", t.path_of(ws) + "/move-out",
                     Json{{"rootTable", "projects"}, {"rootId", "p-out"}});
       },
       200, 200, 403, 403, 404},
      {"move a project in",
       [](auto& t, const auto& ws, const auto& actor) {
         // The project is placed in the actor's personal workspace, which outlives the run, so its
         // id includes the id of the fresh team to stay distinct.
         t.seed(actor.workspace_id, Json::array({row("projects", "p-in-" + ws, {{"name", "In"}})}));
         return t.as(actor, "POST", t.path_of(ws) + "/move-in",
                     Json{{"rootTable", "projects"}, {"rootId", "p-in-" + ws}});
       },
       200, 200, 200, 403, 404},
      {"read the audit trail",
       [](auto& t, const auto& ws, const auto& actor) {
         // The null body is sent as an empty one, and the last argument puts the workspace in the
         // x-scope header.
         return t.as(actor, "GET", "/v1/audit/events?limit=50", nullptr, ws);
       },
       200, 200, 403, 403, 403},
      {"read the storage overview",
       [](auto& t, const auto& ws, const auto& actor) {
         return t.as(actor, "GET", "/v1/workspace/overview", nullptr, ws);
       },
       200, 200, 200, 200, 403},
      {"ask for an upload URL",
       [](auto& t, const auto& ws, const auto& actor) {
         // The attachment row has to exist before an upload URL is requested for it. A guest may
         // read the storage overview above but may not upload.
         t.seed(ws, Json::array(
                        {row("attachments", "att", {{"itemId", "i1"}, {"mime", "text/plain"}})}));
         return t.as(actor, "POST", "/v1/attachments/att/upload-url",
                     Json{{"variant", "full"}, {"size", 5}}, ws);
       },
       200, 200, 200, 403, 403},
      {"push an item",
       [](auto& t, const auto& ws, const auto& actor) {
         return t.push_to(actor, ws, row("items", "i-" + actor.user_id, {{"title", "Mine"}}));
       },
       200, 200, 200, 403, 403},
      {"push an own comment",
       [](auto& t, const auto& ws, const auto& actor) {
         // The author is the actor itself. Of the three push actions this is the one a guest is
         // allowed.
         return t.push_to(actor, ws,
                          row("comments", "c-" + actor.user_id,
                              {{"itemId", "i1"}, {"authorId", actor.user_id}, {"body", "Hi"}}));
       },
       200, 200, 200, 200, 403},
      {"push another's comment",
       [this](auto& t, const auto& ws, const auto& actor) {
         // Only the author differs from the action before. An admin or member may write a comment
         // that names the owner as author, but a guest may not.
         return t.push_to(actor, ws,
                          row("comments", "c-" + actor.user_id,
                              {{"itemId", "i1"}, {"authorId", owner_.user_id}, {"body", "Hi"}}));
       },
       200, 200, 200, 403, 403},
  };
  // The order must match the status columns of Cell and the array built from them below, since all
  // three are joined by index.
  const std::vector<std::pair<const char*, const Account*>> actors = {{"owner", &owner_},
                                                                      {"admin", &admin_},
                                                                      {"member", &member_},
                                                                      {"guest", &guest_},
                                                                      {"outsider", &outsider_}};
  for (const auto& cell : cells) {
    const int expected[] = {cell.owner, cell.admin, cell.member, cell.guest, cell.outsider};
    for (std::size_t i = 0; i < actors.size(); ++i) {
      SCOPED_TRACE(std::string(cell.action) + " as " + actors[i].first);
      // Made inside the inner loop, because many actions change the team: after the owner's run of
      // "delete the workspace" the admin would otherwise meet a deleted one and get a status
      // unrelated to the role.
      const std::string workspace = fresh_team();
      const Answer answer = cell.run(*this, workspace, *actors[i].second);
      EXPECT_EQ(answer.status, expected[i]) << answer.body;
      // A refusal also has to explain itself with an error text; 404 answers are not held to this.
      if (answer.status == 403) {
        EXPECT_TRUE(answer.json()["error"].is_string()) << answer.body;
      }
    }
  }
}

TEST_F(WorkspaceRolesTest, ARefusedPushAppliesNothingAndIsAudited) {
  const std::string workspace = fresh_team();
  // The first change would be accepted if sent alone, as the table shows, and the second would
  // not. Sending the allowed one first reveals a service that applies changes one by one until it
  // meets a forbidden one.
  const Answer refused = push_to(
      guest_, workspace,
      Json::array({row("comments", "c-ok", {{"itemId", "i1"}, {"authorId", guest_.user_id}}),
                   row("items", "i-guest", {{"title", "Sneaked in"}})}));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json()["reason"], "this role may only write its own comments");
  EXPECT_TRUE(feed(workspace).empty()) << "not even the allowed comment was applied";

  // A guest may not edit a comment another member wrote, even one carrying the guest as author.
  ASSERT_EQ(push_to(member_, workspace,
                    row("comments", "c-member", {{"itemId", "i1"}, {"authorId", member_.user_id}}))
                .status,
            200);
  // The guest claims authorship and uses a February time, later than the stored January one. The
  // change would thus win by time and pass a check of the incoming author, so the refusal has to
  // rest on the author already stored.
  EXPECT_EQ(push_to(guest_, workspace,
                    row("comments", "c-member", {{"itemId", "i1"}, {"authorId", guest_.user_id}},
                        "2025-02-01T00:00:00.000Z"))
                .status,
            403);
  EXPECT_EQ(feed(workspace)["comments/c-member"]["authorId"], member_.user_id);

  // The owner reads the trail because a guest is refused it. Both refused pushes came from the
  // guest, who must therefore be the recorded actor.
  const Json events = as(owner_, "GET", "/v1/audit/events", nullptr, workspace).json()["events"];
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0]["type"], "access.denied");
  EXPECT_EQ(events[0]["actorUserId"], guest_.user_id);
}

TEST_F(WorkspaceRolesTest, AMemberWhoWasRemovedCanNoLongerPushToTheActiveWorkspace) {
  const std::string workspace = fresh_team();
  // The team is made the active workspace before the removal, so the session points at a workspace
  // the account is about to lose.
  ASSERT_EQ(as(target_, "POST", "/auth/workspace", Json{{"workspaceId", workspace}}).status, 200);
  ASSERT_EQ(as(owner_, "DELETE", path_of(workspace) + "/members/" + target_.user_id).status, 200);
  // The session is read with the token from before the removal: the account stays signed in and
  // only its active workspace changes.
  const Json session = as(target_, "GET", "/auth/session").json();
  EXPECT_EQ(session["workspaceId"], target_.workspace_id) << "back in the personal workspace";
  // The push names the team explicitly as its scope, so falling back to the personal workspace
  // does not redirect it; it must be refused, and the feed is checked to be without the row.
  EXPECT_EQ(push_to(target_, workspace, row("items", "late", {{"title", "x"}})).status, 403);
  EXPECT_FALSE(feed(workspace).contains("items/late"));
}

}  // namespace
}  // namespace quoma::service::testing
