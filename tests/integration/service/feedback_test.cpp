// Feedback reports as the form sends them: every image is stored with its own report, and reports
// outside the form's rules are refused.
#include <unistd.h>

#include <filesystem>

#include "database.h"
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

// Posts multipart feedback forms to a service that runs on a database file of its own, then opens
// that file directly to count what was stored. The path goes through a static string because the
// base class needs it in its constructor, before the members of the derived fixture exist. The
// tests compare the status of each form with the rows left behind.
std::string feedback_db_path() {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quoma-service-feedback-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return (dir / "service.sqlite").string();
}

class FeedbackTest : public ServiceTest {
 protected:
  // `fresh_db` is static, so it can run while the base class arguments are being built. It empties
  // the directory and records the path before the service starts.
  FeedbackTest() : ServiceTest({"--no-sign-in-limits", "--db", fresh_db()}) {}
  ~FeedbackTest() override {
    std::filesystem::remove_all(std::filesystem::path(db_path_).parent_path());
  }

  // A new database for each test, made before the base class starts the service on it.
  static std::string& current_db() {
    static std::string path;
    return path;
  }
  static std::string fresh_db() { return current_db() = feedback_db_path(); }

  // Returns 0 when no HTTP answer arrived, which matches neither 200 nor 400 and so fails the
  // check.
  int send(const Account& account, const httplib::MultipartFormDataItems& form) {
    auto client = client_for(service_.url());
    const auto answer = client->Post("/auth/feedback", bearer(account), form);
    return answer ? answer->status : 0;
  }

  // Opens the file anew for each count. -1 stands for a query without a row, so it cannot pass for
  // an empty table.
  std::int64_t report_count() const {
    Database copy(db_path_);
    auto query = copy.prepare("SELECT COUNT(*) FROM feedback");
    return query.step() ? query.integer(0) : -1;
  }

  // Members are initialised after the base class, so `current_db` already holds the path that
  // `fresh_db` set for this test.
  const std::string db_path_ = current_db();
};

// The images are filled with the letter x and named .png whatever `type` says, so the cases differ
// by declared type, size and number, not by picture data.
httplib::MultipartFormDataItems form_with(const std::string& message, int images,
                                          const std::string& type = "image/png",
                                          std::size_t bytes = 16) {
  httplib::MultipartFormDataItems form = {
      {"type", "bug", "", ""}, {"message", message, "", ""}, {"systemInfo", "UA: x", "", ""}};
  for (int n = 0; n < images; ++n) {
    form.push_back(
        {"attachments", std::string(bytes, 'x'), "shot" + std::to_string(n) + ".png", type});
  }
  return form;
}

TEST_F(FeedbackTest, EveryImageOfAReportIsStoredWithThatReport) {
  const Account account = sign_in("feedback");
  ASSERT_EQ(send(account, form_with("It broke", 3)), 200);
  ASSERT_EQ(send(account, form_with("", 1)), 200) << "an image alone is a report";
  EXPECT_EQ(report_count(), 2);
  Database copy(db_path_);
  auto first = copy.prepare("SELECT MIN(id) FROM feedback");
  ASSERT_TRUE(first.step());
  const std::int64_t first_report = first.integer(0);
  auto per_report = copy.prepare(
      "SELECT feedback_id, COUNT(*) FROM feedback_files GROUP BY feedback_id ORDER BY 1");
  std::vector<std::pair<std::int64_t, std::int64_t>> counts;
  while (per_report.step()) counts.emplace_back(per_report.integer(0), per_report.integer(1));
  // Expects the second report to have the id right after the first. An image stored with the wrong
  // report would change the counts, for example to 4 for the first id.
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{first_report, 3},
                                                                       {first_report + 1, 1}};
  EXPECT_EQ(counts, expected);
}

TEST_F(FeedbackTest, ReportsOutsideTheFormsRulesAreRefused) {
  const Account account = sign_in("feedback-refused");
  struct Case {
    const char* name;
    httplib::MultipartFormDataItems form;
  };
  // Each form breaks one rule and keeps the others; the oversized image is 10,485,761 bytes, one
  // more than allowed.
  const std::vector<Case> cases = {
      {"no message and no image", form_with("", 0)},
      {"four images", form_with("x", 4)},
      {"an image of another type", form_with("x", 1, "image/svg+xml")},
      {"an image over 10 MiB", form_with("x", 1, "image/png", 10 * 1024 * 1024 + 1)},
      {"a message over 2,000 characters", form_with(std::string(2001, 'a'), 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(send(account, c.form), 400) << c.name;
  EXPECT_EQ(send(account, form_with(std::string(2000, 'a'), 0)), 200) << "2,000 characters fit";
  // Exactly at both limits, the images alone make a body of 31,457,280 bytes, which the service
  // must take in one request.
  EXPECT_EQ(send(account, form_with("x", 3, "image/webp", 10 * 1024 * 1024)), 200)
      << "three images of 10 MiB fit in one request";
  // Only the two accepted forms left rows, so the five refused ones stored nothing.
  EXPECT_EQ(report_count(), 2);
}

}  // namespace
}  // namespace quoma::service::testing
