/*
 * Finds the two secret keys at startup. For both, the environment variable comes first and a
 * shared database without it is an error. After that the code key is kept in a file beside the
 * database, so it survives a restart, while the object URL key is made afresh.
 */
#include "code_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "crypto.h"
#include "database.h"

namespace quoma::service {
namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string checked(std::string key, const std::string& source) {
  if (key.size() < kMinCodeKeyLength) {
    fail(source + " must hold at least " + std::to_string(kMinCodeKeyLength) + " characters");
  }
  return key;
}

// Makes the key file when it is missing; another process making it first is no fault.
bool create_key_file(const std::string& path) {
  // O_EXCL lets just one process create the file, and mode 0600 applies from the moment it exists.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST;
  const std::string key = random_hex(32) + "\n";
  const bool written =
      ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // A partly written key must not stay, or later starts would take it for the real one.
  if (!written) ::unlink(path.c_str());
  return written;
}

// The key in the environment variable; nothing when it is unset.
std::optional<std::string> key_from_environment(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty variable counts as unset, but one that is too short throws.
  if (value == nullptr || *value == 0) return std::nullopt;
  return checked(value, variable);
}

[[noreturn]] void fail_shared(const char* variable) {
  fail(std::string(variable) +
       " must be set when the database is shared (PostgreSQL): every instance needs the same key");
}

}  // namespace

std::string load_code_key(const std::string& db_path) {
  if (auto key = key_from_environment(kCodeKeyVariable)) return *key;
  if (is_postgresql_location(db_path)) fail_shared(kCodeKeyVariable);
  if (db_path.empty() || db_path == ":memory:") return random_hex(32);

  const std::string path = db_path + ".code-key";
  if (!create_key_file(path)) {
    fail("cannot create " + path + ": " + std::strerror(errno));
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) fail("cannot read " + path);
  // The file may have been there before this start, so its mode is checked even though
  // create_key_file asks for 0600.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    fail(path + " must be readable by its owner only (chmod 600)");
  }
  std::ifstream in(path);
  std::string key;
  // Reading a line drops the newline; a generated key is 64 hex characters, above the minimum of
  // 32.
  std::getline(in, key);
  return checked(key, path);
}

std::string load_object_url_key(const std::string& db_path) {
  if (auto key = key_from_environment(kObjectUrlKeyVariable)) return *key;
  if (is_postgresql_location(db_path)) fail_shared(kObjectUrlKeyVariable);
  return random_hex(32);
}

}  // namespace quoma::service
