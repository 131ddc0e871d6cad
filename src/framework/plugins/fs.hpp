#pragma once

#include <functional>

#include "src/framework/app.hpp"
#include "src/framework/plugins/admitted_paths.hpp"
#include "src/framework/resources.hpp"
#include "src/framework/router.hpp"

namespace quoma::framework {

// The calling web view's resource table, or nullptr when its window is gone.
using ResourcesOf = std::function<ResourceTable*(const PluginCall&)>;

// The five granted file-system operations, each limited to admitted paths:
//   read_text_file {path}            -> the file's bytes as standard base64
//   write_text_file {path, data}     -> null; data is text, written as UTF-8
//   write_file {path, data}          -> null; data is standard base64
//   open {path, options}             -> a resource id for write
//   write {rid, data}                -> the number of bytes written; data is standard base64
// The write operations take options {append, create (default true), createNew}. A path that is
// not admitted is refused with "forbidden path: <path>"; a failing system call with its text.
void register_fs_commands(PluginRegistry& plugins, AdmittedPaths& admitted, ResourcesOf resources);

class FsFacility final : public Facility {
 public:
  std::string_view name() const override { return "fs"; }
  Status init(App& app) override;
};

}  // namespace quoma::framework
