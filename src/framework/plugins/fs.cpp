/*
 * Lets the page read and write files, limited to paths that were admitted beforehand. Whole-file
 * commands open, transfer and close within one call, while open leaves a descriptor in the calling
 * window's resource table and answers its id for later writes. Options from the page are reduced
 * to open flags in one place. File contents travel as base64, except for the text that
 * write_text_file takes as it is. System errors are reported through errno, so the code keeps that
 * value across calls to close.
 */
#include "src/framework/plugins/fs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "src/framework/command_args.hpp"
#include "src/util/base64.hpp"

namespace quoma::framework {
namespace {

using Json = nlohmann::json;

// A file the page opened; closed with its resource.
class OpenFile final : public Resource {
 public:
  // Takes over an open descriptor; the destructor closes it, so nothing else may.
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() override { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct OpenOptions {
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool create_new = false;
};

bool flag(const Json* object, const char* key, bool fallback) {
  if (object == nullptr || !object->is_object()) return fallback;
  const auto found = object->find(key);
  return found != object->end() && found->is_boolean() ? found->get<bool>() : fallback;
}

const Json* options_of(const ArgReader& args) {
  const Json* object = args.object();
  if (object == nullptr) return nullptr;
  const auto found = object->find("options");
  // Points into the object behind args rather than at a copy, so it must not be used after that
  // object is gone.
  return found == object->end() ? nullptr : &*found;
}

// The options of write_file and write_text_file: replace the file, creating it by default.
OpenOptions write_options(const Json* options) {
  OpenOptions open;
  open.write = true;
  open.append = flag(options, "append", false);
  // Appending and truncating exclude each other here: with append set, the old content stays.
  open.truncate = !open.append;
  open.create = flag(options, "create", true);
  open.create_new = flag(options, "createNew", false);
  return open;
}

int open_flags(const OpenOptions& o) {
  int flags = O_CLOEXEC;
  const bool writes = o.write || o.append;
  // append alone counts as writing, because appending needs a writable descriptor. read with
  // append gives O_RDWR; write alone gives O_WRONLY.
  flags |= o.read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (o.append) flags |= O_APPEND;
  if (o.truncate) flags |= O_TRUNC;
  // create_new wins over create: O_EXCL makes the open fail when the file exists.
  if (o.create_new) {
    flags |= O_CREAT | O_EXCL;
  } else if (o.create) {
    flags |= O_CREAT;
  }
  return flags;
}

std::string forbidden(const std::string& path) { return "forbidden path: " + path; }
// Must be called before another library call can change errno.
std::string system_error(const std::string& path) { return std::strerror(errno) + (": " + path); }

bool write_all(int fd, std::string_view bytes) {
  // write may take only part: of 10 bytes it may accept 4, and the loop goes on with the other 6.
  // An interrupted call is repeated.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string_view as_text(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes `bytes` to an admitted path with `options`; the answer to send.
Answer write_to(AdmittedPaths& admitted, const std::string& path, std::string_view bytes,
                const OpenOptions& options) {
  // The file is opened by the admitted form, while error texts name the path as the page gave it.
  const auto target = admitted.admitted_form(path);
  if (!target) return Answer::failure(forbidden(path));
  // The mode 0600 applies only when the open creates the file; an existing one keeps its own.
  const int fd = ::open(target->c_str(), open_flags(options), 0600);
  if (fd < 0) return Answer::failure(system_error(path));
  const bool written = write_all(fd, bytes);
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  // close may overwrite errno. If the write failed, its saved error is put back; if it succeeded,
  // the error of close is kept, since a delayed write error can first show there.
  errno = written ? errno : saved;
  if (!written || !closed) return Answer::failure(system_error(path));
  return Answer::success();
}

}  // namespace

void register_fs_commands(PluginRegistry& plugins, AdmittedPaths& admitted, ResourcesOf resources) {
  plugins.add("fs", "read_text_file", [&admitted](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    const std::string path = args.string("path");
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    const auto target = admitted.admitted_form(path);
    if (!target) return reply.send(Answer::failure(forbidden(path)));
    const int fd = ::open(target->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return reply.send(Answer::failure(system_error(path)));
    std::string content;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof(buffer))) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      content.append(buffer, static_cast<std::size_t>(n));
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (n < 0) return reply.send(Answer::failure(system_error(path)));
    // Encoded so that bytes which are not valid UTF-8 survive the trip to the page.
    reply.send(Answer::success_text(util::base64_encode(std::string_view(content))));
  });

  plugins.add("fs", "write_text_file", [&admitted](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    const std::string path = args.string("path");
    const std::string data = args.string("data");
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    reply.send(write_to(admitted, path, data, write_options(options_of(args))));
  });

  plugins.add("fs", "write_file", [&admitted](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    const std::string path = args.string("path");
    const std::string data = args.string("data");
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    // Decoded before the file is opened, so malformed data cannot leave an existing file
    // truncated.
    const auto bytes = util::base64_decode(data);
    if (!bytes) return reply.send(Answer::failure("data is not standard base64"));
    reply.send(write_to(admitted, path, as_text(*bytes), write_options(options_of(args))));
  });

  plugins.add("fs", "open", [&admitted, resources](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    const std::string path = args.string("path");
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    const Json* options = options_of(args);
    OpenOptions open;
    open.read = flag(options, "read", false);
    open.write = flag(options, "write", false);
    open.append = flag(options, "append", false);
    open.truncate = flag(options, "truncate", false);
    open.create = flag(options, "create", false);
    open.create_new = flag(options, "createNew", false);
    if (!open.read && !open.write && !open.append) open.read = true;
    const auto target = admitted.admitted_form(path);
    if (!target) return reply.send(Answer::failure(forbidden(path)));
    // The table is looked up before the open, so a vanished window leaves no descriptor without an
    // owner.
    ResourceTable* table = resources(call);
    if (table == nullptr) return reply.send(Answer::failure("window not found"));
    const int fd = ::open(target->c_str(), open_flags(open), 0600);
    if (fd < 0) return reply.send(Answer::failure(system_error(path)));
    reply.send(Answer::success(table->add(std::make_shared<OpenFile>(fd))));
  });

  plugins.add("fs", "write", [resources](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    const std::int64_t rid = args.integer("rid");
    const std::string data = args.string("data");
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    ResourceTable* table = resources(call);
    // An id must be above 0 and fit 32 bits before the narrowing cast, or 4294967297 would become
    // 1 and hit another resource. An entry that is not an OpenFile casts to null and gets the same
    // answer as an unknown id.
    const auto resource =
        table != nullptr && rid > 0 && rid <= std::numeric_limits<std::uint32_t>::max()
            ? std::dynamic_pointer_cast<OpenFile>(table->get(static_cast<std::uint32_t>(rid)))
            : nullptr;
    if (!resource) return reply.send(Answer::failure(std::string(kResourceNotFound)));
    const auto bytes = util::base64_decode(data);
    if (!bytes) return reply.send(Answer::failure("data is not standard base64"));
    if (!write_all(resource->fd(), as_text(*bytes))) {
      return reply.send(Answer::failure(std::strerror(errno)));
    }
    reply.send(Answer::success(bytes->size()));
  });
}

Status FsFacility::init(App& app) {
  // The table belongs to the web view of the calling window, so an id is looked up only among that
  // window's resources.
  register_fs_commands(app.plugins(), admitted_paths(app), [&app](const PluginCall& call) {
    Window* window = app.window(call.window);
    return window != nullptr ? &window->webview().resources() : nullptr;
  });
  return std::nullopt;
}

}  // namespace quoma::framework
