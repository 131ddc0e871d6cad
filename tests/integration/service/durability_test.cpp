// An acknowledged push survives a killed service process.
#include <filesystem>

#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

// Pushes 50 items to a service on a database file, kills the process once the push is answered,
// then starts a second process on the same file and pulls everything from zero. The token and
// epoch of the first run are used again, so the session and the epoch must survive along with the
// items.
TEST(ServiceDurability, AcknowledgedPushesSurviveKill9) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quoma-service-durable-" + std::to_string(getpid()));
  // Clears what an earlier run with the same process id may have left, so the service starts on a
  // new database.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "service.sqlite").string();

  std::string token, csrf, epoch;
  {
    ServiceProcess service({"--db", db});
    const std::string email = "durable@test.local";
    call("POST", service.url() + "/__test/users", compact_text(Json{{"email", email}}));
    const Json session =
        call("POST", service.url() + "/__test/sessions", compact_text(Json{{"email", email}}))
            .json();
    token = session["token"];
    csrf = session["csrfToken"];
    const httplib::Headers auth{{"Authorization", "QuomaSession " + token}, {"x-csrf-token", csrf}};
    Json changes = Json::array();
    for (int i = 0; i < 50; ++i) {
      changes.push_back(
          item("d" + std::to_string(i), {{"title", "kept"}}, "2025-01-01T00:00:00.000Z"));
    }
    const Answer pushed = call("POST", service.url() + "/v1/sync/push?protocol=2&build=b",
                               compact_text(Json{{"changes", changes}}), auth);
    ASSERT_EQ(pushed.status, 200);
    // The epoch has to be read before the kill, since the restarted service is asked with it.
    epoch =
        call("GET", service.url() + "/v1/sync/pull?since=0&epoch=0&protocol=2&build=b", "", auth)
            .json()["epoch"];
    service.stop();  // SIGKILL right after the acknowledgement
  }

  ServiceProcess restarted({"--db", db});
  const Answer pulled =
      call("GET", restarted.url() + "/v1/sync/pull?since=0&epoch=" + epoch + "&protocol=2&build=b",
           "", {{"Authorization", "QuomaSession " + token}});
  ASSERT_EQ(pulled.status, 200) << pulled.body;
  // A missing `reset` counts as false.
  EXPECT_FALSE(pulled.json().value("reset", false)) << "the epoch belongs to the stored data";
  EXPECT_EQ(pulled.json()["changes"].size(), 50u);
  restarted.stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quoma::service::testing
