// Moving a project or an area with its whole subtree into a shared workspace and back: one
// transaction, the same ids, markers left behind, files moved along, members' streams told, and
// a move the caller may not make refused whole.
#include "change_stream_reader.h"
#include "workspace_fixture.h"

namespace quoma::service::testing {
namespace {

// Moves trees of rows between an account's personal workspace and a shared one, then compares the
// stored feeds of both sides. Each test pushes its rows as owner_, calls a move route and reads
// the result through feed(), which bypasses the roles under test. A moved row is expected under
// its old key in the new workspace, while the old workspace keeps a marker whose movedTo names the
// new one. The second account, member_, stands for somebody else in the shared workspace: it
// listens, pulls, downloads and is refused.
class WorkspaceMovesTest : public WorkspaceTest {
 protected:
  // Both accounts must be signed in before the body runs, because team() reads their e-mail
  // addresses to build the member list.
  WorkspaceMovesTest() : owner_(sign_in("mover")), member_(sign_in("watcher")) {
    shared_ = team({{&owner_, "owner"}, {&member_, "member"}}, "shared", "List");
  }

  // A project with a heading, an item with a subtask, a comment, an attachment and an activity
  // entry, plus an item of the inbox that stays behind.
  Json project_tree() {
    return Json::array({
        row("projects", "P", {{"name", "Garden"}, {"areaId", nullptr}}),
        row("headings", "H", {{"projectId", "P"}, {"title", "Spring"}}),
        row("items", "I", {{"projectId", "P"}, {"headingId", "H"}, {"title", "Dig"}}),
        row("items", "S", {{"parentId", "I"}, {"title", "Buy a spade"}}),
        row("comments", "C", {{"itemId", "I"}, {"authorId", owner_.user_id}}),
        row("attachments", "A", {{"itemId", "I"}, {"mime", "text/plain"}}),
        row("activity", "E", {{"subjectType", "item"}, {"subjectId", "I"}}),
        row("items", "U", {{"title", "Stays in the inbox"}}),
    });
  }

  // The shared workspace is in the path for both directions, and the body names only the root. The
  // other side of the move is not sent; the tests expect it to be the caller's personal workspace.
  Answer move(const Account& who, const char* direction, const std::string& table,
              const std::string& root) {
    return as(who, "POST", path_of(shared_) + "/" + direction,
              Json{{"rootTable", table}, {"rootId", root}});
  }

  Account owner_, member_;
  std::string shared_;
};

// The keys have the "table/id" form that feed() builds, one for each of the seven rows that should
// move. A row added to project_tree() under P needs a key here and a higher expected count in the
// tests.
const std::vector<std::string> kProjectTree = {
    "projects/P", "headings/H", "items/I", "items/S", "comments/C", "attachments/A", "activity/E"};

TEST_F(WorkspaceMovesTest, AProjectMovesInWithItsSubtreeAndBackOutKeepingEveryId) {
  const Json tree = project_tree();
  ASSERT_EQ(push(owner_, tree).status, 200);
  // Taken before the first move, this copy is the reference for both directions: rows must equal
  // it in the shared workspace and again after coming home.
  const Json before = feed(owner_.workspace_id);
  StreamReader watcher(service_.url(), member_);
  // The stream has to be registered with the service before the move. Otherwise the event could be
  // sent while nobody listens, and the later wait for it would time out.
  ASSERT_TRUE(wait_until([&] {
    return call("GET", api("/__test/streams?email=" + member_.email)).json()["streams"] == 1;
  }));

  const Answer moved = move(owner_, "move-in", "projects", "P");
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(moved.json()["moved"], 7);
  const Json in_shared = feed(shared_);
  const Json in_personal = feed(owner_.workspace_id);
  for (const auto& key : kProjectTree) {
    SCOPED_TRACE(key);
    EXPECT_EQ(in_shared[key], before[key]) << "moved as it was, under the same id";
    EXPECT_EQ(in_personal[key]["movedTo"], shared_);
  }
  EXPECT_FALSE(in_shared.contains("items/U"));
  EXPECT_EQ(in_personal["items/U"], before["items/U"]);
  EXPECT_TRUE(wait_until([&] { return watcher.changed_events() >= 1; })) << watcher.text();

  // The other member pulls the moved rows; a device of the old workspace that pushes a moved row
  // again is handed the marker and the row stays moved.
  EXPECT_EQ(pull_from(member_, shared_).json()["changes"].size(), 7u);
  // The edit is dated June, later than the January time of the stored row, so by change time alone
  // it would win. The push is still answered with 200, and the refusal shows only as a conflict
  // carrying the marker.
  const Answer stale =
      push(owner_, row("items", "I", {{"title", "Edited offline"}}, "2025-06-01T00:00:00.000Z"));
  ASSERT_EQ(stale.status, 200) << stale.body;
  ASSERT_EQ(stale.json()["conflicts"].size(), 1u);
  EXPECT_EQ(stale.json()["conflicts"][0]["data"]["movedTo"], shared_);
  EXPECT_EQ(feed(owner_.workspace_id)["items/I"]["movedTo"], shared_);

  const Answer back = move(owner_, "move-out", "projects", "P");
  ASSERT_EQ(back.status, 200) << back.body;
  EXPECT_EQ(back.json()["moved"], 7);
  const Json home = feed(owner_.workspace_id);
  // The two sides have now swapped parts: the personal rows are whole again, without movedTo, and
  // the shared workspace holds the markers pointing back.
  for (const auto& key : kProjectTree) {
    SCOPED_TRACE(key);
    EXPECT_EQ(home[key], before[key]);
    EXPECT_EQ(feed(shared_)[key]["movedTo"], owner_.workspace_id);
  }
}

TEST_F(WorkspaceMovesTest, AnAreaMovesWithItsNestedAreasTheirProjectsAndItems) {
  // KI is three links away from the root: R holds R2, R2 holds KP and KP holds KI. RI and RA hang
  // directly on R. With R itself that gives the six moved rows, while O is a root area of its own
  // and stays.
  ASSERT_EQ(push(owner_, Json::array({
                             row("areas", "R", {{"name", "Home"}, {"parentId", nullptr}}),
                             row("areas", "R2", {{"name", "Kitchen"}, {"parentId", "R"}}),
                             row("projects", "KP", {{"name", "Paint"}, {"areaId", "R2"}}),
                             row("items", "KI", {{"projectId", "KP"}, {"title", "Tape"}}),
                             row("items", "RI", {{"areaId", "R"}, {"title", "Tidy"}}),
                             row("assets", "RA", {{"areaId", "R"}, {"kind", "icon"}}),
                             row("areas", "O", {{"name", "Other"}, {"parentId", nullptr}}),
                         }))
                .status,
            200);
  const Answer moved = move(owner_, "move-in", "areas", "R");
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(moved.json()["moved"], 6);
  const Json in_shared = feed(shared_);
  for (const char* key :
       {"areas/R", "areas/R2", "projects/KP", "items/KI", "items/RI", "assets/RA"}) {
    EXPECT_TRUE(in_shared.contains(key)) << key;
  }
  EXPECT_FALSE(in_shared.contains("areas/O"));
}

TEST_F(WorkspaceMovesTest, AttachmentBytesMoveWithTheirRows) {
  ASSERT_EQ(push(owner_, project_tree()).status, 200);
  // The announced size of 5 is the length of the body "bytes" that is uploaded next.
  const Json upload = call("POST", api("/v1/attachments/A/upload-url"),
                           R"({"variant":"full","size":5})", bearer(owner_))
                          .json();
  // The upload goes to the URL just handed out and carries no bearer headers. Dividing by 100
  // accepts any success status, for example 204 / 100 = 2.
  ASSERT_EQ(call("PUT", upload["url"], "bytes", {}, "text/plain").status / 100, 2);
  ASSERT_EQ(move(owner_, "move-in", "projects", "P").status, 200);
  // The download is requested by the other member with the shared workspace as scope. The file was
  // uploaded from the owner's personal workspace, so this works only if access to the bytes
  // follows the moved row.
  auto headers = bearer(member_, false);
  headers.emplace("x-scope", shared_);
  const Json download =
      call("GET", api("/v1/attachments/A/download-url?variant=full"), "", headers).json();
  ASSERT_TRUE(download["url"].is_string()) << download.dump();
  const Answer bytes = call("GET", download["url"]);
  EXPECT_EQ(bytes.status, 200);
  EXPECT_EQ(bytes.body, "bytes");
}

TEST_F(WorkspaceMovesTest, AMoveTheCallerMayNotMakeIsRefusedWhole) {
  ASSERT_EQ(push(owner_, project_tree()).status, 200);
  ASSERT_EQ(move(owner_, "move-in", "projects", "P").status, 200);
  // The snapshot is taken after the successful move in, so the comparison below covers just the
  // refused call.
  const Json shared_before = feed(shared_);

  const Answer refused = move(member_, "move-out", "projects", "P");
  EXPECT_EQ(refused.status, 403) << "a member may not move out";
  EXPECT_EQ(feed(shared_), shared_before);
  // A move out by this member would land in its personal workspace, so that feed must stay empty
  // too.
  EXPECT_TRUE(feed(member_.workspace_id).empty());

  const Account guest = sign_in("guest-mover");
  ASSERT_EQ(as(owner_, "POST", path_of(shared_) + "/members",
               Json{{"userId", guest.user_id}, {"role", "guest"}})
                .status,
            200);
  // The project really exists in the guest's own workspace, so the 403 is about the role and not
  // about a missing root.
  ASSERT_EQ(push(guest, row("projects", "G", {{"name", "Guest's"}})).status, 200);
  EXPECT_EQ(move(guest, "move-in", "projects", "G").status, 403) << "a guest may not move in";
  EXPECT_FALSE(feed(guest.workspace_id)["projects/G"].contains("movedTo"));

  // These calls come from an account that may move, so each status has another cause: an unknown
  // root gives 404, a table that cannot be a root gives 400, and a personal workspace as the
  // destination gives 409.
  EXPECT_EQ(move(owner_, "move-in", "projects", "missing").status, 404);
  EXPECT_EQ(move(owner_, "move-in", "items", "I").status, 400);
  EXPECT_EQ(as(owner_, "POST", path_of(owner_.workspace_id) + "/move-in",
               Json{{"rootTable", "projects"}, {"rootId", "P"}})
                .status,
            409);
  // The owner of the shared list is no member of this team, and the answer is 404 instead of 403,
  // the same as for a workspace that does not exist.
  const std::string foreign = team({{&guest, "owner"}});
  EXPECT_EQ(as(owner_, "POST", path_of(foreign) + "/move-in",
               Json{{"rootTable", "projects"}, {"rootId", "P"}})
                .status,
            404);
  // The move call goes out without the CSRF header when the client has no token.
  EXPECT_EQ(
      call("POST", api(path_of(shared_) + "/move-out"),
           compact_text(Json{{"rootTable", "projects"}, {"rootId", "P"}}), bearer(owner_, false))
          .status,
      200);
}

TEST_F(WorkspaceMovesTest, SharingAProjectMakesASharedListFromItOnce) {
  ASSERT_EQ(push(owner_, project_tree()).status, 200);
  // The source workspace and the root identify what is shared. The same request is sent three
  // times below and copied for the failing variants.
  const Json request{{"kind", "shared"},
                     {"name", "Garden (shared)"},
                     {"sourceWorkspaceId", owner_.workspace_id},
                     {"shareRootTable", "projects"},
                     {"shareRootId", "P"}};
  const Answer created = as(owner_, "POST", "/auth/workspaces", request);
  ASSERT_EQ(created.status, 200) << created.body;
  const Json workspace = created.json()["workspace"];
  EXPECT_EQ(workspace["kind"], "shared");
  EXPECT_EQ(workspace["role"], "owner");
  EXPECT_EQ(workspace["sourceWorkspaceId"], owner_.workspace_id);
  EXPECT_EQ(workspace["shareRootTable"], "projects");
  EXPECT_EQ(workspace["shareRootId"], "P");
  EXPECT_TRUE(feed(workspace["id"])["projects/P"]["name"] == "Garden");
  EXPECT_EQ(feed(owner_.workspace_id)["projects/P"]["movedTo"], workspace["id"]);

  // By now P is only a marker in the source workspace. The repeated request must therefore be
  // matched to the list made before, not treated as a new move of a missing project.
  const Answer again = as(owner_, "POST", "/auth/workspaces", request);
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.json()["workspace"]["id"], workspace["id"]) << "the existing list is answered";

  // Made personal again, the project goes back into the same list when shared once more.
  ASSERT_EQ(as(owner_, "POST", path_of(workspace["id"]) + "/move-out",
               Json{{"rootTable", "projects"}, {"rootId", "P"}})
                .status,
            200);
  const Answer reshared = as(owner_, "POST", "/auth/workspaces", request);
  ASSERT_EQ(reshared.status, 200);
  EXPECT_EQ(reshared.json()["workspace"]["id"], workspace["id"]);
  // An item is checked as well as the workspace id, because returning the old list without moving
  // the subtree again would pass the id check alone.
  EXPECT_EQ(feed(workspace["id"])["items/I"]["title"], "Dig");
  EXPECT_EQ(feed(owner_.workspace_id)["items/I"]["movedTo"], workspace["id"]);

  // Each variant changes one field of a request known to work: first a root that does not exist,
  // then a source workspace belonging to another account. Both are answered with 404.
  Json missing = request;
  missing["shareRootId"] = "nothing";
  EXPECT_EQ(as(owner_, "POST", "/auth/workspaces", missing).status, 404);
  Json foreign = request;
  foreign["sourceWorkspaceId"] = member_.workspace_id;
  EXPECT_EQ(as(owner_, "POST", "/auth/workspaces", foreign).status, 404);
}

}  // namespace
}  // namespace quoma::service::testing
