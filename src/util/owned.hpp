#pragma once

// An owning handle for a C library's value that the library frees with one function:
//
//   util::Owned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());

#include <memory>

namespace quoma::util {

// Frees a value with `Free`; an empty handle calls nothing.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* value) const {
    Free(value);
  }
};

template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace quoma::util
