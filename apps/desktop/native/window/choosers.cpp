#include "window/choosers.h"

#include <memory>

#include "batch/workbook_name.h"

// GtkFileChooserDialog is the chooser GTK 4.8 has; GtkFileDialog came later.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace korvane::desktop {
namespace {

// Not one of GTK's accepting responses: with it the dialog hands back the
// selection as it is instead of entering a selected folder.
constexpr int kAddResponse = 1;

#ifdef KORVANE_TEST_HOOKS
std::function<void(GtkWidget*)>& shown_hook() {
  static std::function<void(GtkWidget*)> hook;
  return hook;
}
#endif

void present(GtkWidget* dialog) {
  gtk_window_present(GTK_WINDOW(dialog));
#ifdef KORVANE_TEST_HOOKS
  if (shown_hook()) shown_hook()(dialog);
#endif
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  g_autoptr(GListModel) files = gtk_file_chooser_get_files(chooser);
  for (guint i = 0, n = g_list_model_get_n_items(files); i < n; ++i) {
    g_autoptr(GFile) file = G_FILE(g_list_model_get_item(files, i));
    g_autofree char* path = g_file_get_path(file);
    if (path) paths.emplace_back(path);  // a file without a local path is passed over
  }
  return paths;
}

template <class Done>
struct Pending {
  Done done;
};

// Closes a chooser and hands the keyboard back to the window that opened
// it. Without a window manager that does so (or with one that does it
// late) the window would stay inactive: the page would show no focus ring
// and keys would reach it as if from outside.
void close_chooser(GtkDialog* dialog) {
  GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
  gtk_window_destroy(GTK_WINDOW(dialog));
  if (parent) gtk_window_present(parent);
}

}  // namespace

void show_inputs_chooser(GtkWindow* parent, std::function<void(std::vector<std::string>)> done) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Choose workbooks, folders, or both.", parent,
                                                  GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  "_Add", kAddResponse, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kAddResponse);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, TRUE);
  g_autoptr(GtkFileFilter) filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "Workbooks");
  for (std::string_view extension : batch::kWorkbookExtensions) {
    gtk_file_filter_add_suffix(filter, std::string(extension).c_str());
  }
  gtk_file_chooser_add_filter(chooser, filter);

  auto* pending = new Pending<std::function<void(std::vector<std::string>)>>{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, int response, gpointer data) {
                     std::unique_ptr<Pending<std::function<void(std::vector<std::string>)>>> owned(
                         static_cast<Pending<std::function<void(std::vector<std::string>)>>*>(data));
                     std::vector<std::string> paths;
                     if (response == kAddResponse) paths = chosen_paths(GTK_FILE_CHOOSER(self));
                     close_chooser(self);
                     owned->done(std::move(paths));
                   }),
                   pending);
  present(dialog);
}

void show_folder_chooser(GtkWindow* parent, std::function<void(std::optional<std::string>)> done) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Choose the destination folder", parent,
                                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  auto* pending = new Pending<std::function<void(std::optional<std::string>)>>{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, int response, gpointer data) {
                     std::unique_ptr<Pending<std::function<void(std::optional<std::string>)>>> owned(
                         static_cast<Pending<std::function<void(std::optional<std::string>)>>*>(data));
                     std::optional<std::string> folder;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       std::vector<std::string> paths = chosen_paths(GTK_FILE_CHOOSER(self));
                       if (!paths.empty()) folder = paths.front();
                     }
                     close_chooser(self);
                     owned->done(std::move(folder));
                   }),
                   pending);
  present(dialog);
}

#ifdef KORVANE_TEST_HOOKS
void set_chooser_shown_hook(std::function<void(GtkWidget*)> hook) { shown_hook() = std::move(hook); }
#endif

}  // namespace korvane::desktop

G_GNUC_END_IGNORE_DEPRECATIONS
