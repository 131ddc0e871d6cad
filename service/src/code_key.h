// The key that sign-in code digests are made under. It never lives in the database, so a copy of
// the database alone cannot give a code back: it comes from the environment variable
// QUOMA_SIGN_IN_CODE_KEY, else from a file beside the database ("<database>.code-key", made on the
// first start, readable by its owner only). An in-memory database gets a key for this run alone.
#pragma once

#include <string>

namespace quoma::service {

inline constexpr const char* kCodeKeyVariable = "QUOMA_SIGN_IN_CODE_KEY";
inline constexpr std::size_t kMinCodeKeyLength = 32;

// The code key for the database at `db_path`; throws std::runtime_error naming the fault when the
// variable is too short or the file cannot be made, read or is open to others.
std::string load_code_key(const std::string& db_path);

}  // namespace quoma::service
