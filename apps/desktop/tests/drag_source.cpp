// A small window that offers the files named on its command line as a file
// list to whatever it is dragged onto, as a file manager does. The drop
// test drives it with xdotool.
//   korvane_drag_source TITLE FILE...
#include <gtk/gtk.h>

#include <cstdio>
#include <vector>

namespace {

struct Offer {
  std::vector<GFile*> files;
};

GdkContentProvider* on_prepare(GtkDragSource*, double, double, gpointer data) {
  auto& offer = *static_cast<Offer*>(data);
  GdkFileList* files = gdk_file_list_new_from_array(offer.files.data(), offer.files.size());
  GdkContentProvider* provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, files);
  g_boxed_free(GDK_TYPE_FILE_LIST, files);
  return provider;
}

void on_drag_end(GtkDragSource*, GdkDrag*, gboolean, gpointer) {
  std::puts("drag ended");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TITLE FILE...\n", argv[0]);
    return 2;
  }
  gtk_init();
  Offer offer;
  for (int i = 2; i < argc; ++i) offer.files.push_back(g_file_new_for_path(argv[i]));

  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, argv[1]);
  gtk_window_set_default_size(window, 100, 100);
  GtkWidget* handle = gtk_label_new("files");
  GtkDragSource* source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  g_signal_connect(source, "prepare", G_CALLBACK(on_prepare), &offer);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_drag_end), nullptr);
  gtk_widget_add_controller(handle, GTK_EVENT_CONTROLLER(source));
  gtk_window_set_child(window, handle);
  gtk_window_present(window);

  // Runs until the test ends it.
  while (true) g_main_context_iteration(nullptr, TRUE);
}
