#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace quoma::framework {

// Something the page holds by number (an update found by the updater, an opened file).
class Resource {
 public:
  virtual ~Resource() = default;
};

// The answer to closing an unknown resource id.
inline constexpr std::string_view kResourceNotFound = "resource not found";

// The resources of one web view, by id (never 0). Safe to use from any thread.
class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(std::uint32_t rid) const;
  // Removes the entry; false when there was none.
  bool close(std::uint32_t rid);
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<Resource>> entries_;
  std::uint32_t next_id_ = 1;
};

}  // namespace quoma::framework
