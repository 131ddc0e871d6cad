#include "src/platform/main_queue.hpp"

#include <glib.h>

#include <memory>

namespace quoma::platform {
namespace {

using Job = std::function<void()>;

gboolean run_job(gpointer data) {
  try {
    (*static_cast<Job*>(data))();
  } catch (...) {
    // No exception may cross the GLib frame; the job has already answered what it could.
  }
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { delete static_cast<Job*>(data); }

}  // namespace

GlibMainQueue::GlibMainQueue() : main_thread_(std::this_thread::get_id()) {}

void GlibMainQueue::post(std::function<void()> job) {
  auto owned = std::make_unique<Job>(std::move(job));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_job, owned.release(), free_job);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

bool GlibMainQueue::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

}  // namespace quoma::platform
