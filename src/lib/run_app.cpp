/*
 * Carries the process from its start to its exit. A start as reminder agent is served first and
 * ends there. Otherwise the main thread wires the queue, command services and facilities into a
 * builder, has a second thread produce the application context, derives the settings from it, and
 * then builds and runs the app. Start-up failures go through fail_start and a normal end through
 * end_process, so run_app_with never unwinds its locals.
 */
#include "src/lib/run_app.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "config/csp.hpp"
#include "config/embedded/serve.hpp"
#include "src/framework/app.hpp"
#include "src/framework/plugins/dialog.hpp"
#include "src/framework/plugins/facilities.hpp"
#include "src/framework/plugins/fs.hpp"
#include "src/framework/plugins/notification.hpp"
#include "src/framework/plugins/opener.hpp"
#include "src/framework/plugins/os.hpp"
#include "src/framework/plugins/updater.hpp"
#include "src/lib/automation.hpp"
#include "src/lib/command_services.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/local_service.hpp"
#include "src/lib/second_start.hpp"
#include "src/lib/setup.hpp"
#include "src/reminders/agent_main.hpp"
#include "src/reminders/toast_reminders.hpp"

namespace quoma {
namespace {

constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

// _exit does not flush stream buffers, so output still held by the C++ and C streams has to be
// written out first.
[[noreturn]] void end_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // Pool threads may still sit in a network call or a dialog wait: leave without running static
  // destructors under them.
  _exit(code);
}

[[noreturn]] void fail_start(const std::string& message) {
  std::cerr << message << '\n';
  end_process(101);
}

// Lives on the starting thread's stack and is shared with the configuration thread without a lock:
// the starter touches it again only after pthread_join.
struct ConfigJob {
  const ContextBuilder* build;
  std::optional<config::AppContext> context;
  bool panicked = false;
};

// An exception that left a thread's start routine would terminate the process on the spot, so each
// one is caught, printed and recorded in `panicked`. The starting thread turns that into exit code
// 101 after the join.
void* run_config_job(void* data) {
  auto* job = static_cast<ConfigJob*>(data);
  try {
    (*job->build)(job->context);
    // A builder that returns without filling the place counts as failed; build_context_on_thread
    // relies on this when it dereferences the context.
    if (!job->context) throw std::runtime_error("no application context was produced");
  } catch (const std::exception& error) {
    std::cerr << "thread 'configuration' panicked: " << error.what() << '\n';
    job->panicked = true;
  } catch (...) {
    std::cerr << "thread 'configuration' panicked\n";
    job->panicked = true;
  }
  return nullptr;
}

// Builds the application context on a thread of its own with an 8 MiB stack and joins it.
config::AppContext build_context_on_thread(const ContextBuilder& build) {
  ConfigJob job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The pthread calls return their error number instead of setting errno, so `err` carries the
  // first failure to the message below. If the stack size is refused, no thread is created.
  int err = pthread_attr_setstacksize(&attr, kConfigThreadStack);
  pthread_t thread{};
  if (err == 0) err = pthread_create(&thread, &attr, run_config_job, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    fail_start(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err) +
               " (os error " + std::to_string(err) + ")");
  }
  pthread_join(thread, nullptr);
  if (job.panicked) {
    fail_start("the creation of the generated application context panicked");
  }
  return std::move(*job.context);
}

// The ten facilities, in the order they are initialised. A facility that a later part of the
// program provides is a PendingFacility until its own line replaces it here.
void register_facilities(framework::AppBuilder& builder) {
  builder.facility(std::make_unique<framework::SingleInstanceFacility>(on_second_instance));
  builder.facility(
      std::make_unique<framework::OpenerFacility>(std::make_shared<platform::SystemLauncher>()));
  builder.facility(std::make_unique<framework::DialogFacility>());
  builder.facility(std::make_unique<framework::FsFacility>());
  // Receives the same callback as the single-instance facility, so a call from either one brings
  // the main window forward and hands the page its link.
  builder.facility(std::make_unique<framework::NotificationFacility>(
      *reminders::toast_reminders().notifier, *reminders::toast_reminders().scheduler,
      on_second_instance));
  builder.facility(std::make_unique<framework::OsFacility>());
  builder.facility(std::make_unique<framework::GlobalShortcutFacility>());
  builder.facility(std::make_unique<framework::DeepLinkFacility>());
  builder.facility(std::make_unique<framework::WindowStateFacility>());
  builder.facility(std::make_unique<framework::UpdaterFacility>());
}

// Copies the plain values out of the context, but the serve callback keeps reading the context
// itself for every request.
framework::AppSettings settings_of(std::shared_ptr<const config::AppContext> context) {
  framework::AppSettings settings;
  settings.identifier = context->config.identifier;
  settings.product_name = context->config.product_name;
  settings.version = context->config.version;
  settings.facilities = context->config.facilities;
  settings.authority = context->permissions;
  for (const auto& window : context->config.windows) {
    settings.windows.push_back(window_spec_of(window));
  }
  // Capturing the shared_ptr by value keeps the context alive for as long as the callback exists,
  // whatever happens to the caller's own pointer.
  settings.serve = [context](const config::ServeRequest& request) {
    return config::serve_app_request(*context, request);
  };
  return settings;
}

// The configuration of the client files this program embeds.
void build_embedded_context(std::optional<config::AppContext>& place) {
  config::call_build_app_context(place, config::EmbeddedAssets(config::embedded_client_tables()),
                                 native_command_names());
}

}  // namespace

// A minimum size that the configuration leaves out becomes 0, and the casts to int drop any
// fraction.
framework::WindowSpec window_spec_of(const config::WindowConfig& window) {
  framework::WindowSpec spec;
  spec.label = window.label;
  spec.url = window.url;
  spec.title = window.title;
  spec.width = static_cast<int>(window.width);
  spec.height = static_cast<int>(window.height);
  spec.min_width = static_cast<int>(window.min_width.value_or(0));
  spec.min_height = static_cast<int>(window.min_height.value_or(0));
  spec.center = window.center;
  spec.resizable = window.resizable;
  spec.maximizable = window.maximizable;
  spec.minimizable = window.minimizable;
  spec.closable = window.closable;
  spec.skip_taskbar = window.skip_taskbar;
  spec.zoom_hotkeys = window.zoom_hotkeys_enabled;
  return spec;
}

void run_app_with(const ContextBuilder& build_context,
                  std::vector<framework::TrustedCertificate> trusted) {
  // Checked before anything else is set up, so an agent run creates no services, facilities,
  // context or window.
  if (reminders::reminder_agent_requested(framework::process_command_line()))
    end_process(reminders::run_reminder_agent());
  auto queue = std::make_shared<platform::GlibMainQueue>();
  framework::AppBuilder builder;
  CommandHost host = make_command_host(queue);
  // The runtime has to be handed over before the next line moves `host` away; in the other order
  // the builder would get an empty pointer.
  builder.runtime(host.runtime);
  builder.commands(native_dispatch(std::move(host)));
  register_facilities(builder);
  builder.setup([](framework::App& app) { return setup_app(app); });

  auto context = std::make_shared<const config::AppContext>(build_context_on_thread(build_context));
  framework::AppSettings settings = settings_of(context);
  // The same queue the command services were made with, so both sides post their main-thread work
  // to one place.
  settings.queue = queue;
  settings.trusted_certificates = std::move(trusted);
  settings.automation = automation_requested(framework::process_command_line());
  if (settings.automation) {
    // With automation requested, a refusal about its folders ends the start before the app is
    // built.
    if (auto refusal = automation_folders_refusal()) fail_start(*refusal);
  }
  auto built = builder.build(std::move(settings));
  if (auto* error = std::get_if<std::string>(&built)) {
    fail_start("error while running Corvane Quoma: " + *error);
  }
  auto& app = std::get<std::unique_ptr<framework::App>>(built);
  // Blocks until the app ends; its result becomes the exit code of the process.
  int code = app->run();
  end_process(code);
}

void run_app() { run_app_with(build_embedded_context); }

// The certificate is read first, so an unusable origin or file stops the start before a context is
// built. Capturing `service` by reference holds because run_app_with does not return and the
// builder's thread is joined inside it.
void run_app(const LocalService& service) {
  auto trust = local_service_trust(service);
  if (auto* refusal = std::get_if<std::string>(&trust)) fail_start(*refusal);
  run_app_with(
      [&service](std::optional<config::AppContext>& place) {
        // The embedded configuration must be in place before its policy can be extended; until
        // then `place` is empty.
        build_embedded_context(place);
        std::string& policy = place->config.security.csp;
        policy = config::with_source(policy, "connect-src", service.origin);
      },
      {std::get<framework::TrustedCertificate>(std::move(trust))});
}

}  // namespace quoma
