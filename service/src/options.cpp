#include "options.h"

#include <charconv>

namespace quoma::service {
namespace {

bool parse_port(const std::string& text, int& port) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535) {
    return false;
  }
  port = value;
  return true;
}

bool valid_base_path(const std::string& path) {
  if (path.empty()) return true;
  if (path.front() != '/' || path.back() == '/') return false;
  for (const char c : path) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '-' || c == '_' || c == '.';
    if (!safe) return false;
  }
  return true;
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--test-control") {
      options.test_control = true;
      continue;
    }
    if (name == "--print-otp") {
      options.print_otp = true;
      continue;
    }
    if (i + 1 >= args.size()) return {std::nullopt, "missing value for " + name};
    const std::string& value = args[++i];
    if (name == "--port" || name == "--objects-port") {
      int& port = name == "--port" ? options.port : options.objects_port;
      if (!parse_port(value, port)) return {std::nullopt, "invalid port: " + value};
    } else if (name == "--db") {
      options.db_path = value;
    } else if (name == "--tls-cert") {
      options.tls_cert = value;
    } else if (name == "--tls-key") {
      options.tls_key = value;
    } else if (name == "--static") {
      options.static_dir = value;
    } else if (name == "--min-build") {
      options.min_build = value;
    } else if (name == "--base-path") {
      std::string path = value;
      while (!path.empty() && path.back() == '/') path.pop_back();
      if (!valid_base_path(path)) return {std::nullopt, "invalid base path: " + value};
      options.base_path = path;
    } else {
      return {std::nullopt, "unknown option: " + name};
    }
  }
  if (options.tls_cert.empty() != options.tls_key.empty()) {
    return {std::nullopt, "--tls-cert and --tls-key go together"};
  }
  return {options, {}};
}

}  // namespace quoma::service
