/*
 * Checks how credentials are named, encoded and stored. A key is tested and turned into an entry,
 * the value becomes UTF-16 bytes, and a store keeps those bytes under the entry's target name. The
 * functions are tested alone first; then the commands run through the ChannelTest fixture, whose
 * answers are strings such as "ok null" or "err" with a code. The last case calls a command
 * function directly with a store that throws.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "quoma/build_settings.hpp"
#include "src/credentials/commands.hpp"
#include "src/credentials/utf16_blob.hpp"
#include "support/channel_fixture.hpp"

namespace quoma::testing {
namespace {

using credentials::SecretBytes;

// Repeats a whole character, so the callers can reach a byte or unit limit without cutting one in
// half.
std::string repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

SecretBytes bytes_of(std::initializer_list<std::uint8_t> list) {
  std::vector<std::uint8_t> v(list);
  return SecretBytes(v);
}

struct KeyCase {
  std::string name;
  std::string key;
  bool accepted;
};

// The limit is 256 bytes of UTF-8, not characters: 128 * 2 = 256 fits, while 86 * 3 = 258 does
// not. Control characters are refused in both ranges, up to U+009F, and U+00A0 is the first one
// accepted after them. The NUL case gives its length, since a plain literal would end at the NUL
// and test "a" instead.
TEST(CredentialEntry, TestsKeysByBytesAndControlCharacters) {
  const KeyCase cases[] = {
      {"empty", "", false},
      {"one byte", "k", true},
      {"256 bytes", std::string(256, 'a'), true},
      {"257 bytes", std::string(257, 'a'), false},
      {"128 two-byte characters", repeat("é", 128), true},
      {"86 three-byte characters", repeat("€", 86), false},
      {"tab", "a\tb", false},
      {"line feed", "a\nb", false},
      {"NUL", std::string("a\0b", 3), false},
      {"U+007F", "a\x7f", false},
      {"U+0085", "a\u0085", false},
      {"U+009F", "a\u009f", false},
      {"U+00A0", "a\u00a0", true},
      {"space colon slash dot", "session-v1: a/b.c", true},
      {"not UTF-8", "a\xff", false},
  };
  for (const KeyCase& c : cases) {
    Result<credentials::CredentialEntry> entry = credentials::credential_entry(c.key);
    EXPECT_EQ(entry.ok(), c.accepted) << c.name;
    if (!entry.ok()) {
      EXPECT_EQ(entry.error(), ErrorCode::invalid_credential_key) << c.name;
    }
  }
}

// The target joins key and identifier with a dot, so key "k" is stored under "k." followed by the
// identifier.
TEST(CredentialEntry, NamesTheKeyWithTheApplicationIdentifier) {
  Result<credentials::CredentialEntry> entry = credentials::credential_entry("k");
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(credentials::credential_identifier(), build::kIdentifier);
  EXPECT_EQ(entry.value().target, "k." + std::string(build::kIdentifier));
  EXPECT_EQ(entry.value().user, "k");
  EXPECT_EQ(entry.value().service, build::kIdentifier);
  EXPECT_EQ(entry.value().comment, credentials::kEntryComment);
  EXPECT_TRUE(entry.value().target_alias.empty());
}

TEST(Utf16Blob, EncodesLittleEndianUnitsWithoutTerminator) {
  std::optional<SecretBytes> blob = credentials::encode_utf16le("a\U0001F600");
  ASSERT_TRUE(blob);
  // U+1F600 lies above FFFF and needs two units. Less 0x10000 it is 0xF600; the upper ten bits,
  // 0x3D, give D83D and the lower ten, 0x200, give DE00. Each unit is stored low byte first.
  EXPECT_EQ(*blob, bytes_of({0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_EQ(credentials::decode_utf16le(blob->view()), "a\U0001F600");
  EXPECT_EQ(credentials::decode_utf16le({}), "");
}

// The blobs are half a unit, one and a half units, a high surrogate at the end, a high surrogate
// before an ordinary letter, and a low surrogate with no high one before it.
TEST(Utf16Blob, RefusesOddLengthsAndUnpairedSurrogates) {
  for (const SecretBytes& blob :
       {bytes_of({0x61}), bytes_of({0x61, 0x00, 0x62}), bytes_of({0x3D, 0xD8}),
        bytes_of({0x3D, 0xD8, 0x61, 0x00}), bytes_of({0x00, 0xDE, 0x61, 0x00})}) {
    EXPECT_FALSE(credentials::decode_utf16le(blob.view())) << blob.size();
  }
}

class CredentialCommands : public ChannelTest {
 protected:
  // Building the arguments as JSON escapes quotes and control characters, so a key such as one
  // with a tab reaches the command unchanged.
  std::string set(const std::string& key, const std::string& value) {
    return answer_of("credential_set", json(nlohmann::json{{"key", key}, {"value", value}}.dump()));
  }
  std::string get(const std::string& key) {
    return answer_of("credential_get", json(nlohmann::json{{"key", key}}.dump()));
  }
  std::string remove(const std::string& key) {
    return answer_of("credential_remove", json(nlohmann::json{{"key", key}}.dump()));
  }
};

// Reading or removing a key that was never set is a success with null, and a second set replaces
// the first. An empty value is not the same as none: it reads back as "", not null.
TEST_F(CredentialCommands, StoreReadAndRemoveValues) {
  EXPECT_EQ(get("never-set"), "ok null");
  EXPECT_EQ(remove("never-set"), "ok null");

  EXPECT_EQ(set("k", "first"), "ok null");
  EXPECT_EQ(set("k", "second"), "ok null");
  EXPECT_EQ(get("k"), R"(ok "second")");
  EXPECT_EQ(remove("k"), "ok null");
  EXPECT_EQ(get("k"), "ok null");

  EXPECT_EQ(set("empty", ""), "ok null");
  EXPECT_EQ(get("empty"), R"(ok "")");

  std::optional<credentials::CredentialEntry> stored =
      store->entry("empty." + std::string(build::kIdentifier));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->user, "empty");
}

// The limit is 1280 UTF-16 units. 640 characters of two units each reach it exactly, and one more
// letter makes 1281.
TEST_F(CredentialCommands, LimitsValuesByUtf16Units) {
  const std::string ascii_1280(1280, 'v');
  EXPECT_EQ(set("k", ascii_1280), "ok null");
  EXPECT_EQ(set("k", std::string(1281, 'w')), "err credential-store-unavailable");
  // The refused write must leave the earlier value in place.
  EXPECT_EQ(get("k"), "ok \"" + ascii_1280 + "\"");

  const std::string astral_640 = repeat("\U0001F600", 640);
  EXPECT_EQ(set("astral", astral_640), "ok null");
  EXPECT_EQ(get("astral"), "ok " + nlohmann::json(astral_640).dump());
  EXPECT_EQ(set("astral", repeat("\U0001F600", 640) + "x"), "err credential-store-unavailable");
}

// With the store switched off, the error tells which check came first. A bad key gives its own
// error and the call count stays at 0; a good key gets as far as the store and reports it
// unavailable.
TEST_F(CredentialCommands, AnswersInvalidKeyBeforeTouchingTheStore) {
  store->set_available(false);
  EXPECT_EQ(get(std::string(257, 'a')), "err invalid-credential-key");
  EXPECT_EQ(set("a\tb", "v"), "err invalid-credential-key");
  EXPECT_EQ(remove(""), "err invalid-credential-key");
  EXPECT_EQ(store->calls(), 0);

  EXPECT_EQ(get("k"), "err credential-store-unavailable");
  EXPECT_EQ(set("k", "v"), "err credential-store-unavailable");
  EXPECT_EQ(remove("k"), "err credential-store-unavailable");
}

TEST_F(CredentialCommands, RefusesABlobThatIsNoUtf16Text) {
  const std::string target = "odd." + std::string(build::kIdentifier);
  // Puts the bytes in directly, since the set command encodes text and would not produce them. The
  // first blob ends in half a unit, the second is the lone low surrogate DC00.
  store->put_raw(target, bytes_of({0x61, 0x00, 0x62}));
  EXPECT_EQ(get("odd"), "err credential-store-unavailable");
  store->put_raw(target, bytes_of({0x00, 0xDC}));
  EXPECT_EQ(get("odd"), "err credential-store-unavailable");
}

// A store whose calls throw, as a job that fails in the pool does.
class ThrowingStore final : public credentials::CredentialStore {
 public:
  Result<std::optional<SecretBytes>> read(const credentials::CredentialEntry&) override {
    throw std::runtime_error("read");
  }
  Result<void> write(const credentials::CredentialEntry&, const SecretBytes&) override {
    throw std::runtime_error("write");
  }
  Result<void> remove(const credentials::CredentialEntry&) override {
    throw std::runtime_error("remove");
  }
};

TEST(CredentialJobs, AJobThatDoesNotCompleteAnswersUnavailable) {
  framework::TaskRuntime runtime(framework::TaskRuntime::Options{2, 4});
  auto store = std::make_shared<ThrowingStore>();
  std::promise<ErrorCode> failed;
  credentials::credential_get(runtime, store, "k", [&](Result<std::optional<std::string>> r) {
    // A success is turned into a code other than the expected one, so it fails the comparison at
    // the end.
    failed.set_value(r.ok() ? ErrorCode::invalid_clock : r.error());
  });
  auto future = failed.get_future();
  // The callback may run on another thread, before or after this point; the promise keeps its
  // result either way. The time limit makes a lost answer fail the test instead of hanging it.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), ErrorCode::credential_store_unavailable);
}

}  // namespace
}  // namespace quoma::testing
