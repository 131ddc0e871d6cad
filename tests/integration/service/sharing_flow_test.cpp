// Two accounts share a list through the real service; assignments and mentions reach the
// notification inbox; invitations are printed for a person running the service locally; join
// tokens never reach the database in the clear.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "workspace_fixture.h"

namespace quoma::service::testing {
namespace {

using SharingFlowTest = WorkspaceTest;

// Keeps order and repeats, so comparing its result checks the sequence of the feed and not just
// which rows are in it.
Json ids_in(const Json& changes) {
  Json ids = Json::array();
  for (const auto& change : changes) ids.push_back(change["id"]);
  return ids;
}

TEST_F(SharingFlowTest, TwoAccountsShareAListAndSeeEachOthersChanges) {
  const Account anna = sign_in("anna");
  const Account boris = sign_in("boris");
  const Account gleb = sign_in("gleb");
  // The project starts in Anna's personal workspace. It has to be there before the share call
  // below, which names it as the root to share.
  ASSERT_EQ(push(anna, row("projects", "trip", {{"name", "Trip"}})).status, 200);

  // Anna shares the project and invites Boris by link and by e-mail.
  const Json workspace = as(anna, "POST", "/auth/workspaces",
                            Json{{"kind", "shared"},
                                 {"name", "Trip"},
                                 {"sourceWorkspaceId", anna.workspace_id},
                                 {"shareRootTable", "projects"},
                                 {"shareRootId", "trip"}})
                             .json()["workspace"];
  const std::string shared = workspace["id"];
  // Boris gets two ways in, this link and the e-mail invitation below. Both are made before he
  // joins, so the second is still open when he is already a member.
  const std::string link =
      as(anna, "POST", path_of(shared) + "/invite-link", Json{{"role", "member"}})
          .json()["link"]["token"];
  ASSERT_EQ(as(anna, "POST", path_of(shared) + "/invites",
               Json{{"email", boris.email}, {"role", "member"}})
                .status,
            200);

  const Answer joined = as(boris, "POST", "/auth/join", Json{{"token", link}});
  ASSERT_EQ(joined.status, 200) << joined.body;
  EXPECT_EQ(joined.json()["workspace"]["id"], shared);
  EXPECT_EQ(as(boris, "POST", "/auth/join", Json{{"token", token_of(invitation_link(boris.email))}})
                .status,
            200)
      << "the e-mail invitation finds him a member already";

  // Both push into the shared list and each pulls the other's change.
  ASSERT_EQ(push_to(anna, shared, row("items", "tickets", {{"projectId", "trip"}})).status, 200);
  ASSERT_EQ(push_to(boris, shared, row("items", "hotel", {{"projectId", "trip"}})).status, 200);
  // Nobody pushed "trip" to the shared workspace: sharing put it there, ahead of the two later
  // pushes. Both members must see the same three rows in the same order.
  EXPECT_EQ(ids_in(pull_from(boris, shared).json()["changes"]),
            Json::array({"trip", "tickets", "hotel"}));
  EXPECT_EQ(ids_in(pull_from(anna, shared).json()["changes"]),
            Json::array({"trip", "tickets", "hotel"}));

  // Anna hands the hotel to Boris: the notice reaches his inbox.
  ASSERT_EQ(push_to(anna, shared,
                    row("items", "hotel",
                        {{"projectId", "trip"},
                         {"title", "Book the hotel"},
                         {"assigneeId", boris.user_id},
                         {"assignedById", anna.user_id}},
                        "2025-02-01T00:00:00.000Z"))
                .status,
            200);
  // The notice takes its body from the item's title, and its address holds the workspace id
  // percent-encoded, so that the id stays a single path segment.
  const Json notices = inbox(boris);
  ASSERT_EQ(notices.size(), 1u) << notices.dump();
  EXPECT_EQ(notices[0]["body"], "Book the hotel");
  EXPECT_EQ(notices[0]["payload"]["url"],
            "/shared/" + encode_uri_component(shared) + "/item/hotel");

  // A guest who joins by a guest link reads but may not push.
  const std::string guest_link =
      as(anna, "POST", path_of(shared) + "/invite-link", Json{{"role", "guest"}})
          .json()["link"]["token"];
  ASSERT_EQ(as(gleb, "POST", "/auth/join", Json{{"token", guest_link}}).status, 200);
  // Still three rows, trip, tickets and hotel, because the assignment was pushed to the existing
  // hotel row and added none.
  EXPECT_EQ(pull_from(gleb, shared).json()["changes"].size(), 3u);
  EXPECT_EQ(push_to(gleb, shared, row("items", "sneak", {{"projectId", "trip"}})).status, 403);
  // The 403 alone would not show that the row was dropped, so the stored feed is checked as well.
  // Its keys are the table and the id joined by a slash.
  EXPECT_FALSE(feed(shared).contains("items/sneak"));
}

TEST_F(SharingFlowTest, NoticesReachTheInboxOnceAndNeverTheActor) {
  const Account owner = sign_in("notice-owner");
  const Account member = sign_in("notice-member");
  const Account guest = sign_in("notice-guest");
  const std::string shared =
      team({{&owner, "owner"}, {&member, "member"}, {&guest, "guest"}}, "shared");
  // Kept in a variable so that the second push repeats the first exactly, as a device does when it
  // retries.
  const Json assigned = row("items", "task",
                            {{"title", "Water the plants"},
                             {"assigneeId", member.user_id},
                             {"assignedById", owner.user_id}});
  ASSERT_EQ(push_to(owner, shared, assigned).status, 200);
  ASSERT_EQ(push_to(owner, shared, assigned).status, 200) << "the same push again";
  // Only the title and its own entry in _fieldTimes change. The assignee and its time stay as they
  // were, so this must count as an edit and not as a new assignment.
  Json retitled = assigned;
  retitled["data"]["title"] = "Water the plants twice";
  retitled["data"]["_fieldTimes"]["title"] = "2025-03-01T00:00:00.000Z";
  ASSERT_EQ(push_to(owner, shared, retitled).status, 200) << "an edit that keeps the assignee";
  // Three pushes carried the assignment, yet it gives one notice, and the owner who made it gets
  // none.
  EXPECT_EQ(inbox(member).size(), 1u);
  EXPECT_TRUE(inbox(owner).empty());

  ASSERT_EQ(push_to(owner, shared,
                    row("items", "own", {{"title", "Mine"}, {"assigneeId", owner.user_id}}))
                .status,
            200);
  EXPECT_TRUE(inbox(owner).empty()) << "assigning oneself sends nothing";

  // A comment mentioning the owner, the guest, the writer and a stranger.
  const auto mention = [](const std::string& id) {
    // The label is null, so a mention adds no text of its own to the notice.
    return Json{{"type", "mention"}, {"attrs", {{"id", id}, {"label", nullptr}}}};
  };
  // The only text node is "look", between the mentions, and that is why the notice body checked
  // below is exactly that word. The unknown id must not make the push fail.
  const Json body{
      {"type", "doc"},
      {"content", Json::array({{{"type", "paragraph"},
                                {"content", Json::array({mention(owner.user_id),
                                                         {{"type", "text"}, {"text", "look"}},
                                                         mention(guest.user_id),
                                                         mention(member.user_id),
                                                         mention("stranger")})}}})}};
  const Json comment =
      row("comments", "note", {{"itemId", "task"}, {"authorId", member.user_id}, {"body", body}});
  ASSERT_EQ(push_to(member, shared, comment).status, 200);
  // The edit changes editedAt but keeps the same mentions, so nobody may be told a second time.
  Json edited = comment;
  edited["data"]["editedAt"] = "2025-04-01T00:00:00.000Z";
  edited["data"]["_fieldTimes"]["editedAt"] = "2025-04-01T00:00:00.000Z";
  ASSERT_EQ(push_to(member, shared, edited).status, 200);

  const Json to_owner = inbox(owner);
  // The owner's inbox was empty until the comment, so this single notice is the mention, sent once
  // despite the edit. Its address leads to the item "task" and not to the comment.
  ASSERT_EQ(to_owner.size(), 1u) << to_owner.dump();
  EXPECT_EQ(to_owner[0]["body"], "look");
  EXPECT_EQ(to_owner[0]["payload"]["url"],
            "/shared/" + encode_uri_component(shared) + "/item/task");
  // A guest cannot push but is still told about a mention.
  EXPECT_EQ(inbox(guest).size(), 1u);
  EXPECT_EQ(inbox(member).size(), 1u) << "only the assignment, not the own mention";
}

// Starts the service with --print-otp, under which it writes invitations to its output, where the
// test can read them through next_output_line.
class PrintedInvitationTest : public WorkspaceTest {
 protected:
  PrintedInvitationTest() : WorkspaceTest({"--no-sign-in-limits", "--print-otp"}) {}
};

TEST_F(PrintedInvitationTest, AnEmailInvitationIsPrintedAsInviteAddressAndLink) {
  const Account owner = sign_in("printer");
  const std::string workspace = team({{&owner, "owner"}});
  // The address is sent in mixed case on purpose. It is printed in lower case, and the invitation
  // is found under the lower-case form.
  const Answer invited = as(owner, "POST", path_of(workspace) + "/invites",
                            Json{{"email", "Printed@Test.Local"}, {"role", "guest"}});
  ASSERT_EQ(invited.status, 200) << invited.body;
  EXPECT_EQ(invited.json()["delivery"], "printed");
  const std::string line = service_.next_output_line("INVITE ");
  EXPECT_EQ(line, "INVITE printed@test.local " + invitation_link("printed@test.local"));
}

// Uses no fixture, because it needs a database directory of its own and has to end the service
// before it reads the files.
TEST(JoinTokenStorage, TheDatabaseKeepsOnlyDigestsOfJoinTokens) {
  // The process id keeps test runs going on at the same time apart. The directory is cleared first
  // because a failed ASSERT leaves the test before the cleanup at its end.
  const auto dir =
      std::filesystem::temp_directory_path() / ("quoma-join-tokens-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "service.sqlite").string();
  // Both are declared outside the block because they are searched for after the service in it is
  // gone.
  std::string link_token;
  std::string invite_link;
  {
    ServiceProcess service({"--db", db});
    const std::string email = "keeper@test.local";
    call("POST", service.url() + "/__test/users", compact_text(Json{{"email", email}}));
    const Json session =
        call("POST", service.url() + "/__test/sessions", compact_text(Json{{"email", email}}))
            .json();
    // Creating the workspace and the invitations are writes, so the CSRF token has to go along
    // with the session token.
    const httplib::Headers auth{
        {"Authorization", "QuomaSession " + session["token"].get<std::string>()},
        {"x-csrf-token", session["csrfToken"].get<std::string>()}};
    const std::string workspace =
        call("POST", service.url() + "/auth/workspaces",
             compact_text(Json{{"kind", "company"}, {"name", "Vault"}}), auth)
            .json()["workspace"]["id"];
    const std::string base = service.url() + "/auth/workspaces/" + workspace;
    link_token = call("POST", base + "/invite-link", compact_text(Json{{"role", "member"}}), auth)
                     .json()["link"]["token"];
    ASSERT_EQ(call("POST", base + "/invites",
                   compact_text(Json{{"email", "other@test.local"}, {"role", "member"}}), auth)
                  .status,
              200);
    invite_link = call("GET", service.url() + "/__test/invitations?email=other@test.local")
                      .json()["links"][0];
    // Stopped before the files are read, so nothing is written to them during the search.
    service.stop();
  }
  std::string bytes;
  // Reads every file in the directory and not just service.sqlite, because SQLite can keep recent
  // writes in a journal or write-ahead log beside it, and a token there would count too.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream file(entry.path(), std::ios::binary);
    bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // find reports an empty string at position 0, so a missing token would look like a leaked one.
  // This check names the real cause first.
  ASSERT_FALSE(link_token.empty());
  EXPECT_EQ(bytes.find(link_token), std::string::npos);
  // An invitation comes as a whole link, so only the part after the last slash is searched for:
  // from ".../join/abc" that would be "abc".
  EXPECT_EQ(bytes.find(invite_link.substr(invite_link.rfind('/') + 1)), std::string::npos);
  // Finding the digest shows that the search read the right data and that the link was stored,
  // without which the two absences above would prove nothing.
  EXPECT_NE(bytes.find(sha256_of(link_token)), std::string::npos) << "its digest is kept";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quoma::service::testing
