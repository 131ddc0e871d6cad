/*
 * Shows the desktop's file chooser on the main thread while the calling thread waits for the
 * answer. save() and open() fill a ChooserSetup and hand it to run_chooser(), which posts a job to
 * the main queue and blocks on a future. The job shows the dialog and returns at once; later
 * on_response() fulfils the promise with the picked files, with nullopt on cancel, or with an
 * exception that is rethrown in the waiting thread.
 */
#include "src/platform/dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <utility>

#include "src/platform/glib_ptr.hpp"

namespace quoma::platform {
namespace {

using Picked = std::optional<std::vector<ChosenLocation>>;

struct ChooserSetup {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  bool multiple = false;
  std::optional<std::string> title;
  std::optional<std::string> default_folder;
  std::optional<std::string> default_name;
  std::vector<FileFilter> filters;
};

// Held through a shared_ptr, because both the posted job and the dialog's signal closure need the
// promise and either may be the last to let go.
struct Pending {
  std::promise<Picked> promise;
};

std::vector<ChosenLocation> chosen_files(GtkFileChooser* chooser) {
  std::vector<ChosenLocation> chosen;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    GFile* file = G_FILE(item->data);
    // GIO gives no path for a location without a local one, so path stays unset and the URI alone
    // identifies it.
    const Text path(g_file_get_path(file));
    const Text uri(g_file_get_uri(file));
    ChosenLocation location;
    if (path) location.path = path.get();
    if (uri) location.uri = uri.get();
    chosen.push_back(std::move(location));
  }
  // The caller owns both the list and a reference to each file in it.
  g_slist_free_full(files, g_object_unref);
  return chosen;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer user) {
  // Borrowed from the signal closure, which deletes it, so it is not freed here.
  auto* pending = static_cast<std::shared_ptr<Pending>*>(user);
  try {
    if (response == GTK_RESPONSE_ACCEPT) {
      (*pending)->promise.set_value(chosen_files(GTK_FILE_CHOOSER(dialog)));
    } else {
      (*pending)->promise.set_value(std::nullopt);
    }
  } catch (...) {
    // Setting the exception throws as well if the promise already has a result, and nothing may
    // unwind into GTK's C code.
    try {
      (*pending)->promise.set_exception(std::current_exception());
    } catch (...) {
    }
  }
  // Drops the reference obtained when show_chooser() created the dialog, which kept it alive while
  // it was on screen.
  g_object_unref(dialog);
}

void add_filter(GtkFileChooser* chooser, const FileFilter& filter) {
  GtkFileFilter* gtk_filter = gtk_file_filter_new();
  gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
  for (const std::string& extension : filter.extensions) {
    gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
  }
  // The chooser takes over the new filter, so there is nothing to release here. An extension of
  // txt has become the pattern *.txt.
  gtk_file_chooser_add_filter(chooser, gtk_filter);
}

// Runs on the main thread: builds the chooser and shows it; its response fulfils the promise.
void show_chooser(const ChooserSetup& setup, std::shared_ptr<Pending> pending) {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      setup.title ? setup.title->c_str() : nullptr, nullptr, setup.action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, setup.multiple ? TRUE : FALSE);
  if (setup.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  }
  if (setup.default_folder)
    gtk_file_chooser_set_current_folder(chooser, setup.default_folder->c_str());
  if (setup.default_name) gtk_file_chooser_set_current_name(chooser, setup.default_name->c_str());
  for (const FileFilter& filter : setup.filters) add_filter(chooser, filter);
  // The handler's closure owns its share of the promise until the dialog is finalised.
  auto user = std::make_unique<std::shared_ptr<Pending>>(std::move(pending));
  g_signal_connect_data(
      native, "response", G_CALLBACK(on_response), user.release(),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Pending>*>(data); },
      G_CONNECT_DEFAULT);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

Picked run_chooser(platform::MainQueue& main, ChooserSetup setup) {
  // The job needs the main thread to run, so waiting for it there would never end.
  if (main.is_main_thread())
    throw std::logic_error("a file dialog must not be awaited on the main thread");
  auto pending = std::make_shared<Pending>();
  // The future is taken first because pending is moved into the job below.
  std::future<Picked> picked = pending->promise.get_future();
  // Should the main loop drop this job unrun, the promise goes with it and get() throws.
  main.post([setup = std::move(setup), pending = std::move(pending)]() mutable {
    try {
      show_chooser(setup, pending);
    } catch (...) {
      // show_chooser() received its own copy of pending, so the promise is still reachable here
      // and the waiting thread gets the error.
      pending->promise.set_exception(std::current_exception());
    }
  });
  return picked.get();
}

}  // namespace

GtkDialogProvider::GtkDialogProvider(platform::MainQueue& main) : main_(main) {}

std::optional<ChosenLocation> GtkDialogProvider::save(const SaveDialogOptions& options) {
  ChooserSetup setup;
  setup.action = GTK_FILE_CHOOSER_ACTION_SAVE;
  setup.title = options.title;
  setup.default_folder = options.default_folder;
  setup.default_name = options.default_name;
  setup.filters = options.filters;
  Picked picked = run_chooser(main_, std::move(setup));
  // An accepted answer without files is treated as a cancel. open() has no such step and would
  // return an empty list.
  if (!picked || picked->empty()) return std::nullopt;
  return std::move(picked->front());
}

std::optional<std::vector<ChosenLocation>> GtkDialogProvider::open(
    const OpenDialogOptions& options) {
  ChooserSetup setup;
  // Choosing folders takes precedence, and multiple applies to either mode.
  setup.action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  setup.multiple = options.multiple;
  setup.title = options.title;
  setup.default_folder = options.default_folder;
  setup.filters = options.filters;
  return run_chooser(main_, std::move(setup));
}

}  // namespace quoma::platform
