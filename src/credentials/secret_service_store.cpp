/*
 * Stores, finds and deletes credential blobs through libsecret's blocking calls. Each operation
 * turns the entry into an attribute table and pairs it with a schema: writes use all four
 * attributes, while reads and deletes use the target alone. The table and the schema have to agree
 * on the attribute names. Errors reported by libsecret all become one error code, and a missing
 * item is kept apart from them.
 */
#include "src/credentials/secret_service_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "src/platform/glib_ptr.hpp"

namespace quoma::credentials {
namespace {

constexpr const char* kContentType = "application/octet-stream";

// Built on first use and kept for the program's life, because both schemas and
// credential_schema_name() hand out its c_str() pointer.
const std::string& schema_name() {
  static const std::string name = std::string(credential_identifier()) + ".credential";
  return name;
}

// Every attribute an item carries is declared here. Items are written with this schema, so they
// carry its name as well.
const SecretSchema* write_schema() {
  // libsecret refuses attributes that the schema does not declare, so a key added in
  // attributes_of() has to be added here too. The null name ends the list.
  static const SecretSchema value = {schema_name().c_str(),
                                     SECRET_SCHEMA_NONE,
                                     {
                                         {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"comment", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     },
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
  return &value;
}

// Lookups and deletes find an entry by its target alone, whoever wrote it, as the target name
// alone names a credential.
const SecretSchema* identity_schema() {
  // Without SECRET_SCHEMA_DONT_MATCH_NAME libsecret adds the schema's name to the search, and an
  // item stored under another schema name would be missed.
  static const SecretSchema value = {schema_name().c_str(),
                                     SECRET_SCHEMA_DONT_MATCH_NAME,
                                     {
                                         {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     },
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
  return &value;
}

using Attributes = platform::HashTablePtr;
using Error = platform::ErrorPtr;
using Value = util::Owned<SecretValue, secret_value_unref>;

// The attribute values point into `entry`, which outlives the table.
Attributes attributes_of(const CredentialEntry& entry, bool identity_only) {
  // No destroy functions are given, so the table frees neither keys nor values: the keys are
  // literals and the values belong to the entry. The casts only satisfy GLib's non-const
  // parameters.
  Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("target"),
                      const_cast<char*>(entry.target.c_str()));
  if (!identity_only) {
    g_hash_table_insert(table.get(), const_cast<char*>("service"),
                        const_cast<char*>(entry.service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("user"),
                        const_cast<char*>(entry.user.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("comment"),
                        const_cast<char*>(entry.comment.c_str()));
  }
  return table;
}

}  // namespace

const char* credential_schema_name() { return schema_name().c_str(); }

Result<std::optional<SecretBytes>> SecretServiceStore::read(const CredentialEntry& entry) {
  Attributes attributes = attributes_of(entry, /*identity_only=*/true);
  GError* raw_error = nullptr;
  // A null result means either "no such item" or a failure, so the error has to be tested before
  // the value.
  Value value(secret_password_lookupv_binary_sync(identity_schema(), attributes.get(), nullptr,
                                                  &raw_error));
  Error error(raw_error);
  if (error) return ErrorCode::credential_store_unavailable;
  // Absence is a successful result that holds an empty optional; a stored blob of length 0 still
  // gives a filled one.
  if (!value) return std::optional<SecretBytes>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // The bytes belong to the SecretValue, so they are copied into the SecretBytes before that value
  // is released on return.
  return std::optional<SecretBytes>(SecretBytes(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes), length)));
}

Result<void> SecretServiceStore::write(const CredentialEntry& entry, const SecretBytes& blob) {
  // An item with the same target is replaced: its other attributes follow from the target.
  Attributes attributes = attributes_of(entry, /*identity_only=*/false);
  // An empty vector may have a null data(), hence the substitute pointer with length 0. The length
  // has to be explicit because UTF-16LE text contains zero bytes: "A" is 41 00, and a length of -1
  // would stop at the 00.
  Value value(secret_value_new(blob.empty() ? "" : reinterpret_cast<const gchar*>(blob.data()),
                               static_cast<gssize>(blob.size()), kContentType));
  GError* raw_error = nullptr;
  // The target is passed a second time as the item's label, the text that keyring programs
  // display.
  const gboolean stored = secret_password_storev_binary_sync(
      write_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, entry.target.c_str(),
      value.get(), nullptr, &raw_error);
  Error error(raw_error);
  // libsecret can return FALSE without setting an error, for example when the attributes do not
  // fit the schema, so both are tested.
  if (error || !stored) return ErrorCode::credential_store_unavailable;
  return {};
}

Result<void> SecretServiceStore::remove(const CredentialEntry& entry) {
  Attributes attributes = attributes_of(entry, /*identity_only=*/true);
  GError* raw_error = nullptr;
  // The ignored return value is FALSE when nothing matched as well as on failure. Only the error
  // tells them apart, which makes removing a missing entry a success.
  secret_password_clearv_sync(identity_schema(), attributes.get(), nullptr, &raw_error);
  Error error(raw_error);
  if (error) return ErrorCode::credential_store_unavailable;
  return {};
}

}  // namespace quoma::credentials
