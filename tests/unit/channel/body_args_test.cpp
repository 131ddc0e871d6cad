// Arguments whose long text came apart from the others, as a request body: the reader gives the
// same values and the same errors as for the whole text in a message, and hands a body that came
// as bytes to base64() as those very bytes.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "src/framework/command_args.hpp"
#include "src/util/base64.hpp"

namespace quoma::framework {
namespace {

using namespace std::string_literals;

constexpr std::array<std::string_view, 2> kKeys = {"id", "data"};

class FixedBody final : public BodySource {
 public:
  explicit FixedBody(std::optional<BodyContent> content) : content_(std::move(content)) {}
  std::optional<BodyContent> read() override {
    ++reads;
    return content_;
  }
  int reads = 0;

 private:
  std::optional<BodyContent> content_;
};

std::vector<std::byte> bytes_of(const std::string& text) {
  const auto* begin = reinterpret_cast<const std::byte*>(text.data());
  return {begin, begin + text.size()};
}

// What backup_write's reader makes of the arguments: "<id>|<data text>|<data bytes>" or the
// error text.
std::string read_as_backup_write(const Payload& payload) {
  ArgReader args("backup_write", payload, kKeys);
  const std::string id = args.string("id");
  util::Base64Text data = args.base64("data");
  if (!args.ok()) return args.error();
  const std::string text = data.text();
  const auto bytes = data.bytes();
  const std::string raw =
      bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size())
            : std::string("<not base64>");
  return id + "|" + text + "|" + raw;
}

Payload with_body(std::string rest, std::optional<BodyContent> body) {
  return JsonWithBody{std::move(rest), "data", std::make_shared<FixedBody>(std::move(body))};
}

struct Case {
  const char* name;
  Payload payload;
  std::string expected;
};

TEST(BodyArgs, ReadLikeTheWholeTextInAMessage) {
  const std::string missing_data =
      "invalid args `data` for command `backup_write`: command backup_write missing required "
      "key data";
  const std::string missing_id =
      "invalid args `id` for command `backup_write`: command backup_write missing required key id";
  const Case cases[] = {
      {"message", JsonText{R"({"id":"w","data":"AAEC+/8="})"}, "w|AAEC+/8=|\x00\x01\x02\xfb\xff"s},
      {"body as bytes", with_body(R"({"id":"w"})", Base64Bytes{bytes_of("\x00\x01\x02\xfb\xff"s)}),
       "w|AAEC+/8=|\x00\x01\x02\xfb\xff"s},
      {"body as text", with_body(R"({"id":"w"})", BodyContent(std::string("AAEC+/8="))),
       "w|AAEC+/8=|\x00\x01\x02\xfb\xff"s},
      {"empty bytes", with_body(R"({"id":"w"})", Base64Bytes{}), "w||"},
      {"text not base64", with_body(R"({"id":"w"})", BodyContent(std::string("QQ"))),
       "w|QQ|<not base64>"},
      {"the body wins over the same key in the rest",
       with_body(R"({"id":"w","data":"QUJD"})", Base64Bytes{bytes_of("xyz")}), "w|eHl6|xyz"},
      {"unreadable body", with_body(R"({"id":"w"})", std::nullopt), missing_data},
      {"rest without the id", with_body("{}", Base64Bytes{bytes_of("xyz")}), missing_id},
      {"rest not an object", with_body("[]", Base64Bytes{bytes_of("xyz")}), missing_id},
      {"id of another type", with_body(R"({"id":7})", Base64Bytes{bytes_of("xyz")}),
       "invalid args `id` for command `backup_write`: invalid type: integer, expected a string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_as_backup_write(c.payload), c.expected) << c.name;
  }
}

// Readers of other commands, and string() of a bytes body, see the text the bytes stand for.
TEST(BodyArgs, ABytesBodyReadsAsItsTextEverywhereElse) {
  const auto bytes = bytes_of("\x00\x01\x02\xfb\xff"s);
  const Payload general = with_body("{}", Base64Bytes{bytes});
  ArgReader any("notification_cancel", general);
  any.string("id");
  ASSERT_NE(any.object(), nullptr);
  EXPECT_EQ(any.object()->at("data"), "AAEC+/8=");

  ArgReader fast("backup_write", with_body(R"({"id":"w"})", Base64Bytes{bytes}), kKeys);
  EXPECT_EQ(fast.string("data"), "AAEC+/8=");
  EXPECT_TRUE(fast.ok());
}

// The body is read once, whichever reader takes it, even when the fast one gives way.
TEST(BodyArgs, TheBodyIsReadOnce) {
  for (const char* rest : {R"({"id":"w"})", R"({"id":1})", "{}"}) {
    auto body = std::make_shared<FixedBody>(Base64Bytes{bytes_of("xyz")});
    const Payload payload = JsonWithBody{rest, "data", body};
    ArgReader args("backup_write", payload, kKeys);
    EXPECT_EQ(body->reads, 1) << rest;
  }
}

}  // namespace
}  // namespace quoma::framework
