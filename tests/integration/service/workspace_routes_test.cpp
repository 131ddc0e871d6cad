// The workspace calls with their success and failure answers: switching, creating, deleting and
// restoring, leaving, members, e-mail invitations, the invite link and joining, the storage
// overview and the audit trail.
#include <map>
#include <set>
#include <thread>

#include "workspace_fixture.h"

namespace quoma::service::testing {
namespace {

// Drives the workspace routes over HTTP and checks the status and JSON of each answer, refusals as
// well as successes. A test signs in its own accounts, builds workspaces with team, and then sends
// requests as one account or another, so that the same route can be seen from an owner, a member
// and an outsider. State lives in the service and carries over from step to step within a test, so
// the order of the calls matters: a link must be used up before it can answer 410. Where time
// matters, the test moves the service's clock instead of waiting, and every later request in that
// test sees the moved time.
class WorkspaceRoutesTest : public WorkspaceTest {
 protected:
  // Membership is read off the member list route, which answers 200 even to a guest and 404 to
  // someone who was removed. Any other status also counts as no, so a failed request looks like a
  // missing membership.
  bool is_member_of(const Account& who, const std::string& workspace_id) {
    return as(who, "GET", path_of(workspace_id) + "/members").status == 200;
  }
};

// Keeps the order of the answer, so comparing the result with an array checks the order of the
// workspaces as well as which ones are there.
Json ids_of(const Json& workspaces) {
  Json ids = Json::array();
  for (const auto& workspace : workspaces) ids.push_back(workspace["id"]);
  return ids;
}

// A free function cannot reach the fixture's api, so the caller passes it in as a lambda. The
// ASSERT returns from this helper only: if the clock call fails, the failure is recorded but the
// calling test runs on with the clock unmoved.
void move_clock(const std::function<std::string(const std::string&)>& api, std::int64_t ms) {
  ASSERT_EQ(call("POST", api("/__test/clock"), compact_text(Json{{"offsetMs", ms}})).status, 200);
}

TEST_F(WorkspaceRoutesTest, SwitchingAnswersTheSessionOfTheChosenWorkspace) {
  const Account owner = sign_in("switch");
  const Account other = sign_in("switch-other");
  const std::string company = team({{&owner, "owner"}});
  const std::string shared = team({{&owner, "owner"}}, "shared");
  const std::string foreign = team({{&other, "owner"}});

  const Answer switched = as(owner, "POST", "/auth/workspace", Json{{"workspaceId", company}});
  ASSERT_EQ(switched.status, 200) << switched.body;
  EXPECT_EQ(switched.json()["loggedIn"], true);
  EXPECT_EQ(switched.json()["workspaceId"], company);
  EXPECT_EQ(switched.json()["activeWorkspace"]["id"], company);

  // Being a member is not enough to switch: the owner belongs to the shared workspace and still
  // gets 409. The foreign workspace answers 404, the same as one that does not exist.
  EXPECT_EQ(as(owner, "POST", "/auth/workspace", Json{{"workspaceId", shared}}).status, 409);
  EXPECT_EQ(as(owner, "POST", "/auth/workspace", Json{{"workspaceId", foreign}}).status, 404);
  EXPECT_EQ(as(owner, "POST", "/auth/workspace", Json{{"workspaceId", company}}, "").status, 200);
  EXPECT_EQ(call("POST", api("/auth/workspace"), compact_text(Json{{"workspaceId", company}}),
                 bearer(owner, false))
                .status,
            403)
      << "a write without the CSRF token";
  // The way back to the personal workspace is the same route with its id; sign_in left that id in
  // the account.
  EXPECT_EQ(as(owner, "POST", "/auth/workspace", Json{{"workspaceId", owner.workspace_id}})
                .json()["workspaceId"],
            owner.workspace_id);
}

TEST_F(WorkspaceRoutesTest, ACompanyWorkspaceIsCreatedWithItsCreatorAsOwner) {
  const Account owner = sign_in("create");
  // The spaces around the name are there to be trimmed: "  Acme  " must come back as "Acme".
  const Answer created =
      as(owner, "POST", "/auth/workspaces", Json{{"kind", "company"}, {"name", "  Acme  "}});
  ASSERT_EQ(created.status, 200) << created.body;
  const Json workspace = created.json()["workspace"];
  EXPECT_EQ(workspace["name"], "Acme");
  EXPECT_EQ(workspace["kind"], "company");
  EXPECT_EQ(workspace["role"], "owner");
  // The personal workspace comes first and the new one after it; the reverse order would fail
  // here.
  EXPECT_EQ(ids_of(created.json()["workspaces"]),
            Json::array({owner.workspace_id, workspace["id"]}));

  // Each body must fail for the reason beside it. Three blanks leave nothing once trimmed, 201
  // characters are too long, and a tab inside the name is refused although blanks at its ends are
  // merely trimmed. The shared case names all its fields and fails on its root, since nothing here
  // creates an item x.
  const struct {
    Json body;
    const char* error;
  } refused[] = {
      {Json{{"kind", "personal"}, {"name", "X"}}, "invalid_kind"},
      {Json{{"kind", "company"}, {"name", "   "}}, "invalid_name"},
      {Json{{"kind", "company"}, {"name", std::string(201, 'n')}}, "invalid_name"},
      {Json{{"kind", "company"}, {"name", "Tab\there"}}, "invalid_name"},
      {Json{{"kind", "shared"},
            {"name", "S"},
            {"shareRootTable", "items"},
            {"shareRootId", "x"},
            {"sourceWorkspaceId", owner.workspace_id}},
       "invalid_share_root"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.body.dump());
    const Answer answer = as(owner, "POST", "/auth/workspaces", c.body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json()["error"], c.error);
  }
}

TEST_F(WorkspaceRoutesTest, DeletingKeepsTheWorkspaceRestorableUntilItsPurgeTime) {
  const Account owner = sign_in("delete");
  const Account member = sign_in("delete-member");
  const std::string workspace = team({{&owner, "owner"}, {&member, "member"}}, "company", "Old");
  // The member makes the workspace active before it is deleted; otherwise the later check that the
  // session falls back to the personal workspace would prove nothing.
  ASSERT_EQ(as(member, "POST", "/auth/workspace", Json{{"workspaceId", workspace}}).status, 200);
  // One row is enough to tell after the restore whether the contents came back, and after the
  // purge whether they went.
  seed(workspace, Json::array({row("items", "kept", {{"title", "Kept"}})}));

  const Answer mismatch = as(owner, "DELETE", path_of(workspace), Json{{"confirmName", "old"}});
  EXPECT_EQ(mismatch.status, 400);
  EXPECT_EQ(mismatch.json()["reason"], "confirm_name_mismatch") << "the comparison is exact";
  // A personal workspace cannot be deleted at all, which is a 409 with its own reason, unlike the
  // 400 for a wrong confirmation.
  const Answer personal =
      as(owner, "DELETE", path_of(owner.workspace_id), Json{{"confirmName", "Personal"}});
  EXPECT_EQ(personal.status, 409);
  EXPECT_EQ(personal.json()["reason"], "personal_workspace");

  // Blanks around the confirmation are forgiven, letter case is not: " Old " passes where "old"
  // was refused above.
  const Answer deleted = as(owner, "DELETE", path_of(workspace), Json{{"confirmName", " Old "}});
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(deleted.json()["ok"], true);
  const std::string purge_after = deleted.json()["purgeAfter"];
  EXPECT_FALSE(purge_after.empty());

  // A deleted workspace leaves the session's list at once, for its owner too, though it can still
  // be restored.
  EXPECT_EQ(ids_of(as(owner, "GET", "/auth/session").json()["workspaces"]),
            Json::array({owner.workspace_id}));
  EXPECT_EQ(as(member, "GET", "/auth/session").json()["workspaceId"], member.workspace_id)
      << "a member whose active workspace it was is back in the personal one";
  // The two routes refuse a deleted workspace differently: the sync pull answers 403, the member
  // list 404.
  EXPECT_EQ(pull_from(member, workspace).status, 403);
  EXPECT_EQ(as(member, "GET", path_of(workspace) + "/members").status, 404);

  // Only the owner finds the workspace among the deleted ones, with the same purge time that the
  // deletion answered. The member gets an empty list, not an error.
  const Json listed = as(owner, "GET", "/auth/workspaces/deleted").json()["workspaces"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], workspace);
  EXPECT_EQ(listed[0]["purgeAfter"], purge_after);
  EXPECT_TRUE(as(member, "GET", "/auth/workspaces/deleted").json()["workspaces"].empty());

  // The former member gets 403 here, not 404. The refusal must also leave the workspace deleted,
  // because the owner's restore comes next and has to succeed.
  EXPECT_EQ(as(member, "POST", path_of(workspace) + "/restore").status, 403);
  const Answer restored = as(owner, "POST", path_of(workspace) + "/restore");
  ASSERT_EQ(restored.status, 200) << restored.body;
  EXPECT_EQ(restored.json()["workspace"]["id"], workspace);
  EXPECT_EQ(pull_from(member, workspace).json()["changes"].size(), 1u) << "its rows are back";
  EXPECT_EQ(as(owner, "POST", path_of(workspace) + "/restore").status, 404) << "not deleted";

  // Past the purge time the workspace is gone for good.
  ASSERT_EQ(as(owner, "DELETE", path_of(workspace), Json{{"confirmName", "Old"}}).status, 200);
  // 31 days are 2,678,400,000 ms, more than a 32-bit int can hold, so the product is computed as
  // long long from its first factor on. The restore above had cancelled the first deletion, which
  // is why the workspace is deleted again just before the jump.
  move_clock([this](const std::string& p) { return api(p); }, 31LL * 24 * 60 * 60 * 1000);
  // The checks after the jump use a new sign-in, so they do not depend on the old session lasting
  // 31 days.
  const Account later = signed_in_again(owner);
  EXPECT_EQ(as(later, "POST", path_of(workspace) + "/restore").status, 404);
  EXPECT_TRUE(as(later, "GET", "/auth/workspaces/deleted").json()["workspaces"].empty());
  // The purge takes the rows along: the feed that held the seeded item is empty.
  EXPECT_TRUE(feed(workspace).empty());
}

TEST_F(WorkspaceRoutesTest, LeavingAnswersTheSessionWithoutTheWorkspaceAndTheOwnerCannotLeave) {
  const Account owner = sign_in("leave-owner");
  const Account admin = sign_in("leave-admin");
  const std::string workspace = team({{&owner, "owner"}, {&admin, "admin"}});
  // The admin leaves the workspace that is active in the session, so the answer has to name
  // another one; the personal workspace is expected below.
  ASSERT_EQ(as(admin, "POST", "/auth/workspace", Json{{"workspaceId", workspace}}).status, 200);

  const Answer refused = as(owner, "POST", path_of(workspace) + "/leave");
  EXPECT_EQ(refused.status, 403);
  // The refusal must change nothing, so the owner's membership is checked again after the 403.
  EXPECT_TRUE(is_member_of(owner, workspace));

  const Answer left = as(admin, "POST", path_of(workspace) + "/leave");
  ASSERT_EQ(left.status, 200) << left.body;
  EXPECT_EQ(left.json()["loggedIn"], true);
  EXPECT_EQ(left.json()["workspaceId"], admin.workspace_id);
  EXPECT_EQ(ids_of(left.json()["workspaces"]), Json::array({admin.workspace_id}));
  // Leaving twice is not quietly accepted: the admin is an outsider by now and gets 404.
  EXPECT_EQ(as(admin, "POST", path_of(workspace) + "/leave").status, 404);
}

TEST_F(WorkspaceRoutesTest, MembersAreListedWithTheirNamesAndRolesChangedAndRemoved) {
  const Account owner = sign_in("members-owner");
  const Account admin = sign_in("members-admin");
  const Account guest = sign_in("members-guest");
  // Only the admin gets a name, so the list below shows both cases: null for the owner, "Ada
  // Admin" for the admin.
  ASSERT_EQ(as(admin, "PATCH", "/auth/profile", Json{{"fullName", "Ada Admin"}}).status, 200);
  // The guest is given before the admin on purpose of the check below: the list is expected as
  // owner, admin, guest, which is not the order given here.
  const std::string workspace = team({{&owner, "owner"}, {&guest, "guest"}, {&admin, "admin"}});

  const Json members = as(guest, "GET", path_of(workspace) + "/members").json()["members"];
  ASSERT_EQ(members.size(), 3u);
  // Compares the whole object, so a field added to the answer fails the test as surely as a
  // missing one. The outer parentheses keep the macro from splitting its arguments at the commas
  // inside the braces.
  EXPECT_EQ(members[0], (Json{{"userId", owner.user_id},
                              {"displayName", nullptr},
                              {"email", owner.email},
                              {"avatarUrl", nullptr},
                              {"role", "owner"}}));
  EXPECT_EQ(members[1]["displayName"], "Ada Admin");
  EXPECT_EQ(members[2]["role"], "guest");

  const Answer changed = as(admin, "PATCH", path_of(workspace) + "/members/" + guest.user_id,
                            Json{{"role", "member"}});
  ASSERT_EQ(changed.status, 200) << changed.body;
  EXPECT_EQ(changed.json()["member"]["role"], "member");
  // Ownership cannot be handed over by a role change, and a role the service does not know is
  // refused in the same way.
  for (const char* role : {"owner", "boss", ""}) {
    SCOPED_TRACE(role);
    EXPECT_EQ(
        as(admin, "PATCH", path_of(workspace) + "/members/" + guest.user_id, Json{{"role", role}})
            .status,
        400);
  }
  EXPECT_EQ(
      as(admin, "PATCH", path_of(workspace) + "/members/nobody", Json{{"role", "guest"}}).status,
      404);
  // Adding someone who is already in the workspace is a conflict and not another way to change a
  // role: the user is a member by now and the request says guest, yet the answer is 409.
  EXPECT_EQ(as(admin, "POST", path_of(workspace) + "/members",
               Json{{"userId", guest.user_id}, {"role", "guest"}})
                .status,
            409);
  EXPECT_EQ(as(admin, "POST", path_of(workspace) + "/members",
               Json{{"userId", "no-such-user"}, {"role", "guest"}})
                .status,
            404);

  ASSERT_EQ(as(admin, "DELETE", path_of(workspace) + "/members/" + guest.user_id).status, 200);
  // Once removed, the user is answered like any outsider, and removing the same user again finds
  // nobody.
  EXPECT_EQ(as(guest, "GET", path_of(workspace) + "/members").status, 404);
  EXPECT_EQ(as(admin, "DELETE", path_of(workspace) + "/members/" + guest.user_id).status, 404);
}

TEST_F(WorkspaceRoutesTest, AnInviteLinkJoinsWithinItsUsesAndExpiryAndStopsAtOnceWhenReplaced) {
  const Account owner = sign_in("link-owner");
  const Account first = sign_in("link-first");
  const Account second = sign_in("link-second");
  const std::string workspace = team({{&owner, "owner"}});
  // Having no link is a normal answer with a null link, not an error.
  EXPECT_TRUE(as(owner, "GET", path_of(workspace) + "/invite-link").json()["link"].is_null());

  const Answer made = as(owner, "POST", path_of(workspace) + "/invite-link",
                         Json{{"role", "guest"}, {"expiresInHours", 24}, {"maxUses", 1}});
  ASSERT_EQ(made.status, 200) << made.body;
  const Json link = made.json()["link"];
  const std::string token = link["token"];
  // At four bits a character, as in hexadecimal, 32 characters carry 32 * 4 = 128 bits; a richer
  // alphabet carries more.
  EXPECT_GE(token.size(), 32u) << "at least 128 bits";
  EXPECT_EQ(link["role"], "guest");
  EXPECT_EQ(link["maxUses"], 1);
  EXPECT_EQ(link["usedCount"], 0);
  EXPECT_TRUE(link["expiresAt"].is_string());
  EXPECT_EQ(as(owner, "GET", path_of(workspace) + "/invite-link").json()["link"]["token"], token)
      << "the same link is shown again";

  const Answer joined = as(first, "POST", "/auth/join", Json{{"token", token}});
  ASSERT_EQ(joined.status, 200) << joined.body;
  EXPECT_EQ(joined.json()["loggedIn"], true);
  EXPECT_EQ(joined.json()["workspace"]["id"], workspace);
  EXPECT_EQ(joined.json()["workspace"]["role"], "guest");
  EXPECT_EQ(ids_of(joined.json()["workspaces"]), Json::array({first.workspace_id, workspace}));
  // The single use is already spent at this point, so the 200 shows that membership is looked at
  // before the link's limit.
  EXPECT_EQ(as(first, "POST", "/auth/join", Json{{"token", token}}).status, 200)
      << "a member joining again uses nothing";
  const Answer used_up = as(second, "POST", "/auth/join", Json{{"token", token}});
  EXPECT_EQ(used_up.status, 410);
  EXPECT_EQ(used_up.json()["error"], "invite_used_up");
  // Three joins were tried and one counts: neither the repeated join of a member nor the refused
  // one raises the number.
  EXPECT_EQ(as(owner, "GET", path_of(workspace) + "/invite-link").json()["link"]["usedCount"], 1);

  // A new link replaces the old one at once; removing it stops it at once.
  const std::string old_token =
      as(owner, "POST", path_of(workspace) + "/invite-link", Json{{"role", "member"}})
          .json()["link"]["token"];
  const Json rotated =
      as(owner, "POST", path_of(workspace) + "/invite-link", Json{{"role", "member"}}).json();
  // Leaving out the expiry and the number of uses means no limit, which the answer shows as null.
  EXPECT_TRUE(rotated["link"]["expiresAt"].is_null());
  EXPECT_TRUE(rotated["link"]["maxUses"].is_null());
  // A replaced or removed token answers 404 as if it had never existed, while a current link that
  // is used up or expired answers 410 with the reason.
  EXPECT_EQ(as(second, "POST", "/auth/join", Json{{"token", old_token}}).status, 404);
  ASSERT_EQ(as(owner, "DELETE", path_of(workspace) + "/invite-link").status, 200);
  EXPECT_EQ(as(second, "POST", "/auth/join", Json{{"token", rotated["link"]["token"]}}).status,
            404);
  EXPECT_TRUE(as(owner, "GET", path_of(workspace) + "/invite-link").json()["link"].is_null());

  // Expiry.
  const std::string hourly = as(owner, "POST", path_of(workspace) + "/invite-link",
                                Json{{"role", "member"}, {"expiresInHours", 1}})
                                 .json()["link"]["token"];
  // Two hours go well past the link's one hour, while the sessions signed in earlier must still
  // work.
  move_clock([this](const std::string& p) { return api(p); }, 2LL * 60 * 60 * 1000);
  const Answer expired = as(second, "POST", "/auth/join", Json{{"token", hourly}});
  EXPECT_EQ(expired.status, 410);
  EXPECT_EQ(expired.json()["error"], "invite_expired");

  // Each body has one wrong field. A link cannot grant admin, although an e-mail invitation can; a
  // link for zero uses, a negative lifetime and a lifetime that is no number are refused instead
  // of being read as unlimited.
  for (const Json& body : {Json{{"role", "admin"}}, Json{{"role", "member"}, {"maxUses", 0}},
                           Json{{"role", "member"}, {"expiresInHours", -1}},
                           Json{{"role", "member"}, {"expiresInHours", "soon"}}}) {
    SCOPED_TRACE(body.dump());
    EXPECT_EQ(as(owner, "POST", path_of(workspace) + "/invite-link", body).status, 400);
  }
  EXPECT_EQ(as(second, "POST", "/auth/join", Json{{"token", ""}}).status, 400);
  EXPECT_EQ(as(second, "POST", "/auth/join", Json{{"token", "guessed"}}).status, 404);
}

TEST_F(WorkspaceRoutesTest, TheLastUseOfALinkGoesToOneOfTwoJoiningAtOnce) {
  const Account owner = sign_in("race-owner");
  const Account first = sign_in("race-first");
  const Account second = sign_in("race-second");
  const std::string workspace = team({{&owner, "owner"}});
  const std::string token = as(owner, "POST", path_of(workspace) + "/invite-link",
                               Json{{"role", "member"}, {"maxUses", 1}})
                                .json()["link"]["token"];
  // Each thread writes its own element, so the two need no lock.
  int statuses[2] = {0, 0};
  std::thread other([&] {
    statuses[1] = as(second, "POST", "/auth/join", Json{{"token", token}}).status;
  });
  statuses[0] = as(first, "POST", "/auth/join", Json{{"token", token}}).status;
  // The second status may be read only after this join, which also guarantees that the write to it
  // has finished.
  other.join();
  // Either request may win. A multiset ignores the order, so 200 then 410 and 410 then 200 both
  // pass, while two equal statuses fail.
  std::multiset<int> got(std::begin(statuses), std::end(statuses));
  EXPECT_EQ(got, (std::multiset<int>{200, 410}));
  // The owner and the winner make two; a third member would mean that the loser was added in spite
  // of the 410.
  EXPECT_EQ(as(owner, "GET", path_of(workspace) + "/members").json()["members"].size(), 2u);
}

TEST_F(WorkspaceRoutesTest, AnEmailInvitationIsForItsAddressOnceAndCanBeRevoked) {
  const Account owner = sign_in("invite-owner");
  const Account invitee = sign_in("invite-invitee");
  const Account other = sign_in("invite-other");
  const std::string workspace = team({{&owner, "owner"}});

  // The blanks around the address are trimmed: the answer must hold the bare address, which is
  // also what the invitee's account is compared with on joining.
  const Answer invited = as(owner, "POST", path_of(workspace) + "/invites",
                            Json{{"email", " " + invitee.email + " "}, {"role", "admin"}});
  ASSERT_EQ(invited.status, 200) << invited.body;
  EXPECT_EQ(invited.json()["invite"]["email"], invitee.email);
  EXPECT_EQ(invited.json()["invite"]["role"], "admin");
  EXPECT_EQ(invited.json()["invite"]["status"], "pending");
  EXPECT_EQ(invited.json()["delivery"], "not_sent") << "nothing sends mail here";
  const std::string link = invitation_link(invitee.email);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  ASSERT_EQ(link.rfind("corvane-quoma://join/", 0), 0u) << link;

  // The wrong account tries first. Its 403 must not spend the invitation, because the invitee
  // joins with the same token right after.
  const Answer mismatch = as(other, "POST", "/auth/join", Json{{"token", token_of(link)}});
  EXPECT_EQ(mismatch.status, 403);
  EXPECT_EQ(mismatch.json()["error"], "invite_email_mismatch");
  const Answer joined = as(invitee, "POST", "/auth/join", Json{{"token", token_of(link)}});
  ASSERT_EQ(joined.status, 200) << joined.body;
  EXPECT_EQ(joined.json()["workspace"]["role"], "admin");
  const Json invites = as(owner, "GET", path_of(workspace) + "/invites").json()["invites"];
  ASSERT_EQ(invites.size(), 1u);
  EXPECT_EQ(invites[0]["status"], "accepted");
  // An accepted invitation stays in the list but can no longer be revoked; taking the access away
  // means removing the member.
  EXPECT_EQ(
      as(owner, "DELETE", path_of(workspace) + "/invites/" + invites[0]["id"].get<std::string>())
          .status,
      409);
  EXPECT_EQ(as(owner, "POST", path_of(workspace) + "/invites",
               Json{{"email", invitee.email}, {"role", "member"}})
                .status,
            409)
      << "already a member";

  // A revoked invitation no longer joins.
  const std::string pending_id = as(owner, "POST", path_of(workspace) + "/invites",
                                    Json{{"email", other.email}, {"role", "member"}})
                                     .json()["invite"]["id"];
  // The link is fetched while the invitation is still pending, so that its token can be tried
  // after the revocation.
  const std::string pending_link = invitation_link(other.email);
  ASSERT_EQ(as(owner, "DELETE", path_of(workspace) + "/invites/" + pending_id).status, 200);
  EXPECT_EQ(as(other, "POST", "/auth/join", Json{{"token", token_of(pending_link)}}).status, 404);
  EXPECT_EQ(as(owner, "DELETE", path_of(workspace) + "/invites/unknown").status, 404);

  // Again one wrong field each: the first has a bad address with a valid role, the second a valid
  // address with the owner role, which no invitation may grant.
  for (const Json& body : {Json{{"email", "not-an-address"}, {"role", "member"}},
                           Json{{"email", "a@b.test"}, {"role", "owner"}}}) {
    SCOPED_TRACE(body.dump());
    EXPECT_EQ(as(owner, "POST", path_of(workspace) + "/invites", body).status, 400);
  }
}

TEST_F(WorkspaceRoutesTest, InvitationsPerWorkspaceAreCappedPerHour) {
  const Account owner = sign_in("invite-cap");
  const std::string workspace = team({{&owner, "owner"}});
  const std::string other_workspace = team({{&owner, "owner"}});
  // Twenty invitations must all pass and the next one must not. Every address is different, so
  // none can be refused as a repeat.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(as(owner, "POST", path_of(workspace) + "/invites",
                 Json{{"email", "cap" + std::to_string(i) + "@test.local"}, {"role", "guest"}})
                  .status,
              200);
  }
  const Answer capped = as(owner, "POST", path_of(workspace) + "/invites",
                           Json{{"email", "cap-over@test.local"}, {"role", "guest"}});
  EXPECT_EQ(capped.status, 429);
  EXPECT_EQ(capped.json()["error"], "too_many_invites");
  // The same owner invites the very address just refused, so the cap hangs on neither the inviter
  // nor the address.
  EXPECT_EQ(as(owner, "POST", path_of(other_workspace) + "/invites",
               Json{{"email", "cap-over@test.local"}, {"role", "guest"}})
                .status,
            200)
      << "the cap is per workspace";
  // One minute more than an hour, after which the twenty earlier invitations no longer count.
  move_clock([this](const std::string& p) { return api(p); }, 61LL * 60 * 1000);
  EXPECT_EQ(as(owner, "POST", path_of(workspace) + "/invites",
               Json{{"email", "cap-later@test.local"}, {"role", "guest"}})
                .status,
            200);
}

TEST_F(WorkspaceRoutesTest, TheStorageOverviewCountsTheActiveWorkspacesFiles) {
  const Account owner = sign_in("overview");
  const Answer answer = as(owner, "GET", "/v1/workspace/overview");
  ASSERT_EQ(answer.status, 200) << answer.body;
  // A new workspace starts at zero everywhere, with a quota of 1024 * 1024 * 1024 bytes, that is 1
  // GiB.
  EXPECT_EQ(answer.json()["storage"], (Json{{"quotaBytes", 1073741824},
                                            {"totalBytes", 0},
                                            {"attachmentsBytes", 0},
                                            {"assetsBytes", 0},
                                            {"thumbnailCount", 0}}));
  EXPECT_EQ(answer.json()["storagePressure"]["level"], "ok");

  // The attachment's row is pushed first, because the upload URL is then asked for by that row's
  // id.
  Json attachment = row("attachments", "att1", {{"itemId", "i1"}, {"mime", "text/plain"}});
  ASSERT_EQ(push(owner, attachment).status, 200);
  const Json upload = call("POST", api("/v1/attachments/att1/upload-url"),
                           R"({"variant":"full","size":5})", bearer(owner))
                          .json();
  ASSERT_TRUE(upload["url"].is_string()) << upload.dump();
  // Sent without session headers: the URL alone is enough to upload. Its five bytes match the size
  // announced above and are the 5 expected in the overview.
  const Answer put = call("PUT", upload["url"], "hello", {}, "text/plain");
  // Integer division keeps the hundreds, so any 2xx passes: 204 / 100 is 2.
  ASSERT_EQ(put.status / 100, 2) << put.body;
  EXPECT_EQ(as(owner, "GET", "/v1/workspace/overview").json()["storage"]["attachmentsBytes"], 5);
  EXPECT_EQ(call("GET", api("/v1/workspace/overview")).status, 401);
}

TEST_F(WorkspaceRoutesTest, TheAuditTrailPagesWithoutSkippingOrRepeatingEventsOfOneMillisecond) {
  const Account owner = sign_in("audit");
  const std::string workspace = team({{&owner, "owner"}});
  // 30 events at one millisecond between 10 older and 10 newer ones.
  for (const auto& [at, count] : std::vector<std::pair<std::int64_t, int>>{
           {1700000000000, 10}, {1700000001000, 30}, {1700000002000, 10}}) {
    ASSERT_EQ(
        call("POST", api("/__test/audit"),
             compact_text(Json{{"workspaceId", workspace}, {"occurredAtMs", at}, {"count", count}}))
            .status,
        200);
  }
  // Follows the cursor to the end, seven events a page, newest first. Page 1 holds 7 of the newer
  // events and page 2 the other 3 with 4 of the 30 simultaneous ones, so the cursor falls inside
  // that one millisecond after pages 2 to 5. A plain "earlier than" would skip the rest of it
  // there, and "no later than" would repeat events.
  const auto collect = [&](bool with_id) {
    std::vector<std::string> seen;
    std::string query = "limit=7";
    // Fifty events need 8 pages; the bound of 100 ends the loop if the cursor never becomes null.
    for (int pages = 0; pages < 100; ++pages) {
      const Json page = as(owner, "GET", "/v1/audit/events?" + query, nullptr, workspace).json();
      for (const auto& event : page["events"]) seen.push_back(event["id"]);
      if (page["nextCursor"].is_null()) break;
      const Json& next = page["nextCursor"];
      query = "limit=7&before=" + encode_uri_component(next["before"].get<std::string>());
      if (with_id) query += "&beforeId=" + next["beforeId"].get<std::string>();
    }
    return seen;
  };
  // The walk must be complete with the time alone as well as with the id added to it.
  for (bool with_id : {true, false}) {
    SCOPED_TRACE(with_id ? "(time, id) cursor" : "time alone");
    const std::vector<std::string> seen = collect(with_id);
    EXPECT_EQ(seen.size(), 50u);
    // The total alone would miss one skipped event made up for by one repeated; 50 distinct ids
    // rule that out.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 50u);
  }
  const Json first = as(owner, "GET", "/v1/audit/events", nullptr, workspace).json()["events"];
  ASSERT_EQ(first.size(), 50u) << "the page size is 50 when no limit is given";
  // This is 1700000002000 ms in UTC, the time of the newest group.
  EXPECT_EQ(first[0]["occurredAt"], "2023-11-14T22:13:22.000Z") << "newest first";
  // The keys must be present even in an event that has nothing to put in them; their values are
  // not checked.
  for (const char* key : {"type", "occurredAt", "actorUserId", "targetUserId", "targetEmail",
                          "requestId", "beforeRole", "afterRole", "metadata"}) {
    EXPECT_TRUE(first[0].contains(key)) << key;
  }
  // A limit outside the range is refused, not cut down to the nearest allowed value, and so are a
  // limit or a time that cannot be read.
  for (const char* query : {"limit=0", "limit=many", "before=yesterday", "limit=201"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(as(owner, "GET", std::string("/v1/audit/events?") + query, nullptr, workspace).status,
              400);
  }
}

TEST_F(WorkspaceRoutesTest, TheAuditTrailRecordsWhoDidWhatToWhom) {
  const Account owner = sign_in("trail-owner");
  const Account member = sign_in("trail-member");
  const std::string workspace = team({{&owner, "owner"}});
  ASSERT_EQ(as(owner, "POST", path_of(workspace) + "/members",
               Json{{"userId", member.user_id}, {"role", "member"}})
                .status,
            200);
  ASSERT_EQ(
      as(owner, "PATCH", path_of(workspace) + "/members/" + member.user_id, Json{{"role", "admin"}})
          .status,
      200);
  ASSERT_EQ(as(owner, "POST", path_of(workspace) + "/invites",
               Json{{"email", "trail@test.local"}, {"role", "guest"}})
                .status,
            200);
  ASSERT_EQ(as(owner, "DELETE", path_of(workspace) + "/members/" + member.user_id).status, 200);
  // Events of one millisecond come in the order of their ids, so they are looked up by type.
  const Json events = as(owner, "GET", "/v1/audit/events", nullptr, workspace).json()["events"];
  std::map<std::string, Json> by_type;
  for (const auto& event : events) by_type[event["type"].get<std::string>()] = event;
  // Four events in all, and each of the four types found below: together this means that every
  // step was recorded exactly once and that setting up the workspace left no event. The map alone
  // would hide a repeat, since a later event replaces an earlier one of its type.
  ASSERT_EQ(events.size(), 4u) << events.dump();
  for (const char* type : {"workspace.member.added", "workspace.member.role_changed",
                           "workspace.invite.created", "workspace.member.removed"}) {
    // Checked before the lookup, because operator[] would quietly insert an empty entry for a
    // missing type.
    ASSERT_TRUE(by_type.count(type)) << type;
    EXPECT_EQ(by_type[type]["actorUserId"], owner.user_id) << type;
  }
  const Json& changed = by_type["workspace.member.role_changed"];
  EXPECT_EQ(changed["targetUserId"], member.user_id);
  EXPECT_EQ(changed["beforeRole"], "member");
  EXPECT_EQ(changed["afterRole"], "admin");
  // The invited person has not joined, so the event is tied to the address instead of a user.
  EXPECT_EQ(by_type["workspace.invite.created"]["targetEmail"], "trail@test.local");
  EXPECT_EQ(by_type["workspace.member.removed"]["targetUserId"], member.user_id);
}

}  // namespace
}  // namespace quoma::service::testing
