/*
 * Turns file drags over a widget into page events through one EmitEvent callback. attach_file_drop
 * moves the callback to the heap, gives that one pointer to the enter, leave and drop handlers,
 * and ties its deletion to the drop target through object data. Enter and leave send empty
 * objects, while drop gathers local paths into a compact JSON array.
 */
#include "window/file_drop.h"

#include <vector>

#include "commands/compact_json.h"

namespace korvane::desktop {
namespace {

EmitEvent& emitter(gpointer data) { return *static_cast<EmitEvent*>(data); }

GdkDragAction on_enter(GtkDropTarget*, double, double, gpointer data) {
  emitter(data)("drag-enter", "{}");
  return GDK_ACTION_COPY;
}

void on_leave(GtkDropTarget*, gpointer data) { emitter(data)("drag-leave", "{}"); }

gboolean on_drop(GtkDropTarget*, const GValue* value, double, double, gpointer data) {
  // Anything but a file list is declined.
  if (!G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) return FALSE;
  auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
  nlohmann::ordered_json paths = nlohmann::ordered_json::array();
  g_autoptr(GSList) files = gdk_file_list_get_files(list);  // the list is ours, its files are not
  for (GSList* item = files; item; item = item->next) {
    g_autofree char* path = g_file_get_path(G_FILE(item->data));
    // Files without a local path are skipped: three dropped files, one of them remote, give two
    // paths.
    if (path) paths.push_back(std::string(path));
  }
  nlohmann::ordered_json payload;
  payload["paths"] = std::move(paths);
  emitter(data)("drag-drop", compact_json(payload));
  return TRUE;
}

}  // namespace

void attach_file_drop(GtkWidget* widget, EmitEvent emit) {
  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  // In the capture phase the target sees the drag before any child of the widget does.
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  auto* owned = new EmitEvent(std::move(emit));
  g_signal_connect(target, "enter", G_CALLBACK(on_enter), owned);
  g_signal_connect(target, "leave", G_CALLBACK(on_leave), owned);
  g_signal_connect(target, "drop", G_CALLBACK(on_drop), owned);
  // Frees the callback when the target is finalized, so it lives as long as the handlers that use
  // it.
  g_object_set_data_full(G_OBJECT(target), "korvane-emit", owned, [](gpointer data) { delete static_cast<EmitEvent*>(data); });
  gtk_widget_add_controller(widget, GTK_EVENT_CONTROLLER(target));
}

}  // namespace korvane::desktop
