/*
 * Reads, stores and removes one credential by key, handled as a string here and as a UTF-16LE blob
 * in the store. Each blocking function first turns the key into an entry, so a key that is refused
 * gets that step's own error before the store is touched, while every later failure becomes one
 * code. The asynchronous functions wrap them in a job that owns its key and shares the store, and
 * the outcome goes to `done`.
 */
#include "src/credentials/commands.hpp"

#include <string.h>

#include "src/credentials/utf16_blob.hpp"
#include "src/util/utf.hpp"

namespace quoma::credentials {

Result<std::optional<std::string>> credential_get_blocking(CredentialStore& store,
                                                           std::string_view key) {
  Result<CredentialEntry> entry = credential_entry(key);
  if (!entry) return entry.error();
  Result<std::optional<SecretBytes>> blob = store.read(entry.value());
  if (!blob) return ErrorCode::credential_store_unavailable;
  // A key with nothing stored is a success holding an empty optional, which callers can tell from
  // a store that failed.
  if (!blob.value()) return std::optional<std::string>();
  std::optional<std::string> text = decode_utf16le(blob.value()->view());
  if (!text) return ErrorCode::credential_store_unavailable;
  return std::optional<std::string>(std::move(text));
}

Result<void> credential_set_blocking(CredentialStore& store, std::string_view key,
                                     std::string_view value) {
  Result<CredentialEntry> entry = credential_entry(key);
  if (!entry) return entry.error();
  // The limit counts UTF-16 units, not bytes: a character above U+FFFF takes four bytes in UTF-8
  // but counts as two units. A value of exactly kMaxValueUnits passes.
  if (util::utf16_length(value) > kMaxValueUnits) return ErrorCode::credential_store_unavailable;
  std::optional<SecretBytes> blob = encode_utf16le(value);
  if (!blob) return ErrorCode::credential_store_unavailable;
  if (!store.write(entry.value(), *blob)) return ErrorCode::credential_store_unavailable;
  return {};
}

Result<void> credential_remove_blocking(CredentialStore& store, std::string_view key) {
  Result<CredentialEntry> entry = credential_entry(key);
  if (!entry) return entry.error();
  if (!store.remove(entry.value())) return ErrorCode::credential_store_unavailable;
  return {};
}

namespace {

// Runs `job` in the blocking pool and answers its result; a job that did not complete answers
// "credential-store-unavailable".
template <class T>
void run_store_job(framework::TaskRuntime& runtime, std::function<Result<T>()> job, Done<T> done) {
  runtime.spawn_blocking<Result<T>>(std::move(job),
                                    [done = std::move(done)](std::optional<Result<T>> outcome) {
                                      if (!outcome)
                                        return done(ErrorCode::credential_store_unavailable);
                                      done(std::move(*outcome));
                                    });
}

// Wipes a secret text held by a job once the job is done with it.
struct WipedText {
  std::string text;
  // A plain memset just before the string is freed could be optimised away; explicit_bzero is not.
  ~WipedText() { explicit_bzero(text.data(), text.size()); }
};

}  // namespace

void credential_get(framework::TaskRuntime& runtime, std::shared_ptr<CredentialStore> store,
                    std::string key, Done<std::optional<std::string>> done) {
  run_store_job<std::optional<std::string>>(
      runtime,
      [store = std::move(store), key = std::move(key)] {
        return credential_get_blocking(*store, key);
      },
      std::move(done));
}

void credential_set(framework::TaskRuntime& runtime, std::shared_ptr<CredentialStore> store,
                    std::string key, std::string value, Done<void> done) {
  // std::function needs a copyable job, so its copies share one text through this pointer, and the
  // text is wiped when the last owner goes. WipedText declares a destructor and so has no implicit
  // move: make_shared copies the text, and the temporary wipes its own.
  auto secret = std::make_shared<WipedText>(WipedText{std::move(value)});
  run_store_job<void>(
      runtime,
      [store = std::move(store), key = std::move(key), secret] {
        return credential_set_blocking(*store, key, secret->text);
      },
      std::move(done));
}

void credential_remove(framework::TaskRuntime& runtime, std::shared_ptr<CredentialStore> store,
                       std::string key, Done<void> done) {
  run_store_job<void>(
      runtime,
      [store = std::move(store), key = std::move(key)] {
        return credential_remove_blocking(*store, key);
      },
      std::move(done));
}

}  // namespace quoma::credentials
