/*
 * Answers the page's requests to choose files for opening or saving. A request is read leniently
 * into plain options, the dialog runs in the blocking pool, and a second callback turns the picked
 * locations into an answer. That callback also admits the picked paths, which is what later lets
 * the file-system commands open them. The callbacks hold the admitted paths by reference, so these
 * must outlive any dialog still open.
 */
#include "src/framework/plugins/dialog.hpp"

#include <filesystem>
#include <utility>

#include "src/framework/command_args.hpp"

namespace quoma::framework {
namespace {

using Json = nlohmann::json;
using Picked = std::optional<std::vector<platform::ChosenLocation>>;

constexpr char kNotLocal[] = "the chosen location is not a local file";
constexpr char kDialogFailed[] = "the file dialog could not be shown";

// Holds the options of both dialogs; save ignores multiple, directory and recursive.
struct DialogRequest {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<platform::FileFilter> filters;
  bool multiple = false;
  bool directory = false;
  bool recursive = false;

  // The options both kinds of dialog share.
  template <class Options>
  Options common() const {
    Options options;
    options.title = title;
    options.filters = filters;
    return options;
  }
};

// Absent and wrongly typed entries both give nullopt, so a malformed option acts as if it had not
// been sent. flag_at treats them as false.
std::optional<std::string> text_at(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

bool flag_at(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// The "options" object of a dialog call; entries of the wrong type are left out.
DialogRequest read_request(const PluginCall& call) {
  const ArgReader args(call.command, call.payload);
  DialogRequest request;
  const Json* object = args.object();
  // Without a usable options object the defaults stay: no title, no filters, a single file.
  if (object == nullptr) return request;
  const auto options = object->find("options");
  if (options == object->end() || !options->is_object()) return request;
  request.title = text_at(*options, "title");
  request.default_path = text_at(*options, "defaultPath");
  request.multiple = flag_at(*options, "multiple");
  request.directory = flag_at(*options, "directory");
  request.recursive = flag_at(*options, "recursive");
  const auto filters = options->find("filters");
  if (filters != options->end() && filters->is_array()) {
    for (const Json& entry : *filters) {
      if (!entry.is_object()) continue;
      // A filter entry survives with an empty name or an empty extension list; only entries that
      // are not objects are skipped.
      platform::FileFilter filter{text_at(entry, "name").value_or(""), {}};
      const auto extensions = entry.find("extensions");
      if (extensions != entry.end() && extensions->is_array()) {
        for (const Json& extension : *extensions) {
          if (extension.is_string()) filter.extensions.push_back(extension.get<std::string>());
        }
      }
      request.filters.push_back(std::move(filter));
    }
  }
  return request;
}

// Runs a dialog in the blocking pool and answers from a worker through `answer`.
void await_dialog(TaskRuntime& runtime, std::function<Picked()> show, const Reply& reply,
                  std::function<Answer(Picked)> answer) {
  // Two layers of optional are told apart here: an empty outer one means the dialog gave no result
  // at all and is a failure, while an empty inner one, meaning cancelled, goes on to answer. The
  // reply is captured by copy because the handler may have returned by then.
  runtime.spawn_blocking<Picked>(std::move(show),
                                 [reply, answer = std::move(answer)](std::optional<Picked> picked) {
                                   if (!picked) return reply.send(Answer::failure(kDialogFailed));
                                   reply.send(answer(std::move(*picked)));
                                 });
}

}  // namespace

void register_dialog_commands(PluginRegistry& plugins,
                              std::shared_ptr<platform::DialogProvider> dialogs,
                              std::shared_ptr<TaskRuntime> runtime, AdmittedPaths& admitted) {
  plugins.add("dialog", "save",
              [dialogs, runtime, &admitted](PluginCall& call, const Reply& reply) {
                const DialogRequest request = read_request(call);
                auto options = request.common<platform::SaveDialogOptions>();
                if (request.default_path) {
                  const std::filesystem::path path(*request.default_path);
                  // "/data/notes/a.txt" splits into the name "a.txt" and the folder "/data/notes";
                  // a bare "a.txt" suggests only the name.
                  options.default_name = path.filename().string();
                  if (path.has_parent_path()) options.default_folder = path.parent_path().string();
                }
                await_dialog(
                    *runtime,
                    [dialogs, options]() -> Picked {
                      // The single location is wrapped in a list so that both dialogs can share
                      // await_dialog.
                      auto chosen = dialogs->save(options);
                      if (!chosen) return std::nullopt;
                      return std::vector<platform::ChosenLocation>{std::move(*chosen)};
                    },
                    reply,
                    [&admitted](Picked picked) {
                      if (!picked || picked->empty()) return Answer::success();
                      const auto& chosen = picked->front();
                      if (!chosen.path) return Answer::failure(kNotLocal);
                      // Admitted before the answer goes out, so the page can use the path as soon
                      // as it has it.
                      admitted.admit_file(*chosen.path);
                      return Answer::success(*chosen.path);
                    });
              });

  plugins.add(
      "dialog", "open", [dialogs, runtime, &admitted](PluginCall& call, const Reply& reply) {
        const DialogRequest request = read_request(call);
        auto options = request.common<platform::OpenDialogOptions>();
        options.multiple = request.multiple;
        options.directory = request.directory;
        if (request.default_path) {
          const std::filesystem::path path(*request.default_path);
          // An existing folder is opened itself; for anything else the dialog starts in the
          // parent, so the file "/data/a.txt" starts in "/data".
          options.default_folder =
              std::filesystem::is_directory(path) ? path.string() : path.parent_path().string();
        }
        await_dialog(
            *runtime, [dialogs, options] { return dialogs->open(options); }, reply,
            [&admitted, request](Picked picked) {
              if (!picked || picked->empty()) return Answer::success();
              Json paths = Json::array();
              // All locations are checked before the first is admitted, so a selection with one
              // non-local item admits nothing. The check also makes the dereference in the next
              // loop valid.
              for (const auto& chosen : *picked) {
                if (!chosen.path) return Answer::failure(kNotLocal);
                paths.push_back(*chosen.path);
              }
              for (const auto& chosen : *picked) {
                if (request.directory) {
                  admitted.admit_folder(*chosen.path, request.recursive);
                } else {
                  admitted.admit_file(*chosen.path);
                }
              }
              // paths has at least one element here, since an empty pick was answered above.
              return Answer::success(request.multiple ? paths : paths.front());
            });
      });
}

Status DialogFacility::init(App& app) {
  auto dialogs = std::make_shared<platform::GtkDialogProvider>(*app.queue());
  register_dialog_commands(app.plugins(), dialogs, app.runtime(), admitted_paths(app));
  return std::nullopt;
}

}  // namespace quoma::framework
