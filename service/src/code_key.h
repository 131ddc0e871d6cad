// The key that sign-in code digests are made under. It never lives in the database, so a copy of
// the database alone cannot give a code back: it comes from the environment variable
// QUOMA_SIGN_IN_CODE_KEY, else from a file beside the database ("<database>.code-key", made on the
// first start, readable by its owner only). An in-memory database gets a key for this run alone.
// A database shared by several instances (PostgreSQL) needs the variable: every instance must
// check the codes any of them sent.
//
// The key that object URLs are signed with comes from QUOMA_OBJECT_URL_KEY, else it is made for
// this run (an outstanding URL dies with a restart); instances sharing a database need the
// variable too, so that a URL one of them signed is good on all of them.
#pragma once

#include <string>

namespace quoma::service {

inline constexpr const char* kCodeKeyVariable = "QUOMA_SIGN_IN_CODE_KEY";
inline constexpr const char* kObjectUrlKeyVariable = "QUOMA_OBJECT_URL_KEY";
inline constexpr std::size_t kMinCodeKeyLength = 32;

// The code key for the database at `db_path`; throws std::runtime_error naming the fault when the
// variable is too short or the file cannot be made, read or is open to others.
std::string load_code_key(const std::string& db_path);

// The object URL key for the database at `db_path`; throws std::runtime_error when the variable
// is too short, or missing for a shared database.
std::string load_object_url_key(const std::string& db_path);

}  // namespace quoma::service
