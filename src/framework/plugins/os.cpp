/*
 * Tells the page which system it runs on. The type is a constant, and the version is worked out
 * anew on each call from the os-release text, with the kernel release as the fallback.
 */
#include "src/framework/plugins/os.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace quoma::framework {
namespace {

// The first file that opens decides the result, even if it lacks a version; the second path is
// tried only when the first cannot be opened.
std::string read_os_release() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    if (!in) continue;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return {};
}

std::string kernel_release() {
  utsname names{};
  return uname(&names) == 0 ? names.release : "";
}

}  // namespace

// Scans line by line, and the key must begin the line. For example, VERSION_ID="24.04" loses its
// matching quotes and gives 24.04.
std::string os_version_from(std::string_view os_release, std::string_view kernel) {
  constexpr std::string_view kKey = "VERSION_ID=";
  std::size_t start = 0;
  while (start < os_release.size()) {
    std::size_t end = os_release.find('\n', start);
    // The last line may lack a newline; it then runs to the end of the text, and start moves past
    // the size to end the loop.
    if (end == std::string_view::npos) end = os_release.size();
    std::string_view line = os_release.substr(start, end - start);
    if (line.starts_with(kKey)) {
      std::string_view value = line.substr(kKey.size());
      // The length check keeps a lone quote character from counting as both the opening and the
      // closing one.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      // An empty value does not end the search; a later line or the kernel release can still
      // supply the version.
      if (!value.empty()) return std::string(value);
    }
    start = end + 1;
  }
  return std::string(kernel);
}

void register_os_commands(PluginRegistry& plugins) {
  plugins.add("os", "os_type",
              [](PluginCall&, const Reply& reply) { reply.send(Answer::success("linux")); });
  plugins.add("os", "version", [](PluginCall&, const Reply& reply) {
    reply.send(Answer::success(os_version_from(read_os_release(), kernel_release())));
  });
}

Status OsFacility::init(App& app) {
  register_os_commands(app.plugins());
  return std::nullopt;
}

}  // namespace quoma::framework
