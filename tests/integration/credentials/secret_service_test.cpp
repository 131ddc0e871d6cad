/*
 * Tests the credential store against a real Secret Service on a private bus. Commands run in this
 * process through credential_answer or in a second process through the probe program, and both
 * give the same answer strings. Some tests go round the store and use libsecret directly, to
 * inspect what it wrote or to plant an item of another program. The last test covers only the
 * parsing of probe output and needs no bus.
 */
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "credential_answers.hpp"
#include "private_keyring.hpp"
#include "quoma/build_settings.hpp"
#include "src/credentials/secret_service_store.hpp"

namespace quoma::testing {
namespace {

// Builds the target attribute the tests expect the store to use: the key, a dot, then the build
// identifier.
std::string target_of(const std::string& key) {
  return key + "." + std::string(build::kIdentifier);
}

std::string get(const std::string& key) { return credential_answer({"get", key}); }
std::string set(const std::string& key, const std::string& value) {
  return credential_answer({"set", key, value});
}
std::string remove(const std::string& key) { return credential_answer({"remove", key}); }

// A schema of the given name whose items carry a target attribute.
SecretSchema target_schema(const char* name) {
  // Zeroed, so the attribute after "target" has a null name, which ends the list for libsecret.
  // The schema borrows `name`, which must outlive it.
  SecretSchema schema{};
  schema.name = name;
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0] = {"target", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

// Runs the command in a fresh process, which inherits the bus address from this one, and returns
// only the marked answer.
std::string probe(std::vector<std::string> args) {
  args.insert(args.begin(), QUOMA_CREDENTIAL_PROBE);
  return probe_answer_in(run_program(args));
}

class SecretService : public ::testing::Test {
 protected:
  // One keyring serves the whole suite, so entries outlast a test; the tests use different keys to
  // stay independent.
  static void SetUpTestSuite() { keyring().start(); }
  static void TearDownTestSuite() { keyring().stop(); }
  static PrivateKeyring& keyring() {
    static PrivateKeyring instance;
    return instance;
  }
};

TEST_F(SecretService, StoresReadsReplacesAndRemoves) {
  // Mixes characters of one, two and four UTF-8 bytes.
  const std::string value = "h\u00e9llo \U0001F600 \u043a\u043b\u044e\u0447";
  EXPECT_EQ(get("round trip"), "ok null");
  EXPECT_EQ(set("round trip", value), "ok null");
  EXPECT_EQ(get("round trip"), "ok " + nlohmann::json(value).dump());
  EXPECT_EQ(set("round trip", "second"), "ok null");
  EXPECT_EQ(get("round trip"), R"(ok "second")");
  // An empty value is still an entry: it reads back as "" and not as null.
  EXPECT_EQ(set("round trip", ""), "ok null");
  EXPECT_EQ(get("round trip"), R"(ok "")");
  EXPECT_EQ(remove("round trip"), "ok null");
  EXPECT_EQ(get("round trip"), "ok null");
  // Removing an entry that is already gone counts as success.
  EXPECT_EQ(remove("round trip"), "ok null");
}

TEST_F(SecretService, ASecondProcessSeesTheSameEntries) {
  EXPECT_EQ(set("session-v1:a@example.com", "from the first"), "ok null");
  // Both directions are checked: the probe reads what this process wrote, then this process reads
  // what the probe wrote.
  EXPECT_EQ(probe({"get", "session-v1:a@example.com"}), R"(ok "from the first")");
  EXPECT_EQ(probe({"set", "session-v1:b@example.com", "from the second"}), "ok null");
  EXPECT_EQ(get("session-v1:b@example.com"), R"(ok "from the second")");
}

TEST_F(SecretService, WritesTheSchemaAttributesAndLabel) {
  ASSERT_EQ(set("attrs", "v"), "ok null");
  // Declares only the target but bears the store's schema name, so the search finds items of that
  // schema by target alone.
  const SecretSchema any = target_schema(credentials::credential_schema_name());
  GError* error = nullptr;
  // SECRET_SEARCH_ALL asks for every match and not just the first, so the length check below can
  // detect a duplicate.
  GList* items = secret_password_search_sync(&any, SECRET_SEARCH_ALL, nullptr, &error, "target",
                                             target_of("attrs").c_str(), nullptr);
  ASSERT_EQ(error, nullptr);
  ASSERT_EQ(g_list_length(items), 1u);
  auto* item = static_cast<SecretRetrievable*>(items->data);
  gchar* label = secret_retrievable_get_label(item);
  EXPECT_STREQ(label, target_of("attrs").c_str());
  g_free(label);
  GHashTable* attributes = secret_retrievable_get_attributes(item);
  // Copies the attributes, because the table is released before they are compared.
  std::map<std::string, std::string> seen;
  GHashTableIter iter;
  gpointer name, text;
  g_hash_table_iter_init(&iter, attributes);
  while (g_hash_table_iter_next(&iter, &name, &text)) {
    seen[static_cast<const char*>(name)] = static_cast<const char*>(text);
  }
  g_hash_table_unref(attributes);
  g_list_free_full(items, g_object_unref);
  EXPECT_EQ(seen["target"], target_of("attrs"));
  EXPECT_EQ(seen["service"], build::kIdentifier);
  EXPECT_EQ(seen["user"], "attrs");
  EXPECT_EQ(seen["comment"], credentials::kEntryComment);
  // libsecret itself adds this attribute, holding the name of the schema.
  EXPECT_EQ(seen["xdg:schema"], credentials::credential_schema_name());
}

TEST_F(SecretService, AnOddLengthBlobWrittenByAnotherProgramIsUnavailable) {
  // Another program's item, of another schema, that carries the same target.
  const SecretSchema foreign = target_schema("org.example.other");
  // Three bytes give the odd length. The read must then report an error and not an absent entry.
  SecretValue* value = secret_value_new("abc", 3, "application/octet-stream");
  GError* error = nullptr;
  ASSERT_TRUE(secret_password_store_binary_sync(&foreign, SECRET_COLLECTION_DEFAULT, "odd", value,
                                                nullptr, &error, "target", target_of("odd").c_str(),
                                                nullptr));
  secret_value_unref(value);
  EXPECT_EQ(get("odd"), "err credential-store-unavailable");
  // The removal must reach the item by its target although its schema is foreign; the read after
  // it shows that it is gone.
  EXPECT_EQ(remove("odd"), "ok null");
  EXPECT_EQ(get("odd"), "ok null");
}

TEST_F(SecretService, ASessionWithoutSecretServiceIsUnavailable) {
  // A bus that can start no service at all.
  const std::filesystem::path config = keyring().home() / "bare-session.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before a bus
  // reads it. The configuration names no service directory, which leaves the bus nothing to
  // activate.
  std::ofstream(config)
      << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  // Arguments after "--" are the program to run on the new bus, here the probe.
  const std::vector<std::string> bare = {"dbus-run-session", "--config-file=" + config.string(),
                                         "--", QUOMA_CREDENTIAL_PROBE};
  // Each call starts a new bus. dbus-run-session sets the bus address for its child alone, so this
  // process stays on the keyring's bus.
  auto on_bare_bus = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = bare;
    argv.insert(argv.end(), args.begin(), args.end());
    return probe_answer_in(run_program(argv));
  };
  EXPECT_EQ(on_bare_bus({"get", "k"}), "err credential-store-unavailable");
  EXPECT_EQ(on_bare_bus({"set", "k", "v"}), "err credential-store-unavailable");
  EXPECT_EQ(on_bare_bus({"remove", "k"}), "err credential-store-unavailable");
  // The key holds a tab. Its error must win over the missing service.
  EXPECT_EQ(on_bare_bus({"get", "a\tb"}), "err invalid-credential-key");
}

TEST(ProbeAnswer, IsTakenFromTheMarkedLineOnly) {
  const std::string mark(kProbeAnswerMark);
  EXPECT_EQ(probe_answer_in(mark + "ok null\n"), "ok null");
  // Library messages before and after the marked line must not disturb the answer.
  EXPECT_EQ(probe_answer_in("(process:1): GLib-DEBUG: 12:00: start\n" + mark +
                            "err credential-store-unavailable\nlibsecret-DEBUG: done\n"),
            "err credential-store-unavailable");
  EXPECT_EQ(probe_answer_in("ok null\n"), "no answer");
  // Two equal answers still count as several.
  EXPECT_EQ(probe_answer_in(mark + "ok null\n" + mark + "ok null\n"), "several answers");
}

}  // namespace
}  // namespace quoma::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
