#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/platform/errors.hpp"

namespace quoma {

// The outcome of a command body or of one of the services beneath it: a value, or one error code.
//   Result<std::string> r = std::string("x");   Result<void> ok = {};   Result<int> bad =
//   ErrorCode::...;
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(ErrorCode code) : state_(std::in_place_index<1>, code) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  ErrorCode error() const { return std::get<1>(state_); }

 private:
  std::variant<T, ErrorCode> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(ErrorCode code) : error_(code) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  ErrorCode error() const { return *error_; }

 private:
  std::optional<ErrorCode> error_;
};

}  // namespace quoma
