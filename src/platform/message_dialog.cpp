/*
 * Builds a GTK message box for the given kind, with info as the fallback, and blocks until it is
 * answered.
 */
#include "src/platform/message_dialog.hpp"

#include <gtk/gtk.h>

namespace quoma::platform {

void show_message_dialog(MessageKind kind, const std::string& title, const std::string& text) {
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (kind == MessageKind::warning) type = GTK_MESSAGE_WARNING;
  if (kind == MessageKind::error) type = GTK_MESSAGE_ERROR;
  // Passing the text as an argument to "%s" keeps a percent sign in it from being read as a
  // format.
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace quoma::platform
