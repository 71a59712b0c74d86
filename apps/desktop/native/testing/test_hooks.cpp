#include "testing/test_hooks.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "window/choosers.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace korvane::desktop {
namespace {

struct Hooks {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string script;
  std::string result_path;
  bool started = false;
};

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  Hooks& hooks = *static_cast<Hooks*>(data);
  if (event != WEBKIT_LOAD_FINISHED || hooks.started) return;
  hooks.started = true;
  webkit_web_view_evaluate_javascript(view, hooks.script.c_str(), static_cast<gssize>(hooks.script.size()), nullptr,
                                      "korvane-test-script", nullptr, nullptr, nullptr);
}

// Runs a page function of the test script, by name, with one JSON argument.
void call_page(WebKitWebView* view, const std::string& function, const nlohmann::json& argument) {
  std::string script = "window." + function + " && window." + function + "(" + argument.dump() + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      "korvane-test-callback", nullptr, nullptr, nullptr);
}

struct PendingSnapshot {
  WebKitWebView* view;
  std::string path;
};

// Saves what the web view shows as a PNG, then tells the page whether it worked.
void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingSnapshot> pending(static_cast<PendingSnapshot*>(data));
  g_autoptr(GdkTexture) texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  bool saved = texture && gdk_texture_save_to_png(texture, pending->path.c_str());
  call_page(pending->view, "korvaneTestSnapshotTaken", saved);
}

void on_test_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  Hooks& hooks = *static_cast<Hooks*>(data);
  g_autofree char* text = jsc_value_to_string(value);
  nlohmann::json message = nlohmann::json::parse(text ? text : "", nullptr, false);
  if (!message.is_object()) return;
  std::string kind = message.value("kind", "");
  if (kind == "result") {
    std::ofstream out(hooks.result_path, std::ios::binary | std::ios::trunc);
    out << message.value("text", "");
  } else if (kind == "close") {
    gtk_window_close(hooks.window);
  } else if (kind == "prefer-dark") {
    // What a desktop's dark-style switch changes; the page sees it through
    // prefers-color-scheme.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", message.value("value", false),
                 nullptr);
  } else if (kind == "snapshot") {
    webkit_web_view_get_snapshot(hooks.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 on_snapshot, new PendingSnapshot{hooks.view, message.value("path", "")});
  }
}

// Confirms with "Add" (1) or "Select" (accept) once the picked path is
// selected; gives up after a few seconds and confirms what there is.
struct PendingPick {
  GtkWidget* dialog;
  std::string path;
  int polls = 0;
};

gboolean confirm_when_selected(gpointer data) {
  auto* pending = static_cast<PendingPick*>(data);
  g_autoptr(GListModel) files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(pending->dialog));
  bool selected = false;
  for (guint i = 0, n = g_list_model_get_n_items(files); i < n; ++i) {
    g_autoptr(GFile) file = G_FILE(g_list_model_get_item(files, i));
    g_autofree char* path = g_file_get_path(file);
    selected = selected || (path && pending->path == path);
  }
  if (!selected && ++pending->polls < 100) return G_SOURCE_CONTINUE;
  bool folders = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(pending->dialog)) == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  gtk_dialog_response(GTK_DIALOG(pending->dialog), folders ? GTK_RESPONSE_ACCEPT : 1);
  g_object_unref(pending->dialog);
  delete pending;
  return G_SOURCE_REMOVE;
}

// The chooser's list of files: a tree view in GTK 4.8, a column view later.
GtkWidget* find_file_list(GtkWidget* widget) {
  if (GTK_IS_COLUMN_VIEW(widget) || GTK_IS_TREE_VIEW(widget)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = find_file_list(child)) return found;
  }
  return nullptr;
}

// Selects everything the chooser lists, as Ctrl+A would, once the folder
// has loaded and the selection stays the same for two polls; then "Add".
struct PendingSelectAll {
  GtkWidget* dialog;
  guint last_count = 0;
  int polls = 0;
};

gboolean select_all_then_add(gpointer data) {
  auto* pending = static_cast<PendingSelectAll*>(data);
  if (GtkWidget* list = find_file_list(pending->dialog)) {
    if (GTK_IS_TREE_VIEW(list)) {
      gtk_tree_selection_select_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(list)));
    } else {
      gtk_selection_model_select_all(gtk_column_view_get_model(GTK_COLUMN_VIEW(list)));
    }
  }
  g_autoptr(GListModel) files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(pending->dialog));
  guint count = g_list_model_get_n_items(files);
  bool settled = count > 0 && count == pending->last_count;
  pending->last_count = count;
  if (!settled && ++pending->polls < 100) return G_SOURCE_CONTINUE;
  gtk_dialog_response(GTK_DIALOG(pending->dialog), 1);
  g_object_unref(pending->dialog);
  delete pending;
  return G_SOURCE_REMOVE;
}

void pick_in_chooser(GtkWidget* dialog, const std::string& path) {
  if (path.empty()) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return;
  }
  const bool folders = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)) == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  if (path.ends_with("/*")) {
    g_autoptr(GFile) folder = g_file_new_for_path(path.substr(0, path.size() - 2).c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder, nullptr);
    if (folders) {
      g_timeout_add(300, [](gpointer d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT); g_object_unref(d); return G_SOURCE_REMOVE; }, g_object_ref(dialog));
    } else {
      g_timeout_add(100, select_all_then_add, new PendingSelectAll{GTK_WIDGET(g_object_ref(dialog))});
    }
    return;
  }
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  // A folder chooser answers with its current folder when nothing in it is
  // selected; the other chooser answers with its selection.
  if (folders) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), file, nullptr);
  } else {
    gtk_file_chooser_set_file(GTK_FILE_CHOOSER(dialog), file, nullptr);
  }
  g_timeout_add(50, confirm_when_selected, new PendingPick{GTK_WIDGET(g_object_ref(dialog)), path});
}

// Each write to the continue pipe tells the test script to go on (after a
// screenshot, say). Not a signal: JavaScriptCore pauses its threads for
// garbage collection with SIGUSR1, and a handler of ours would take those.
gboolean on_continue_written(gint fd, GIOCondition, gpointer data) {
  char bytes[256];
  bool written = false;
  while (::read(fd, bytes, sizeof bytes) > 0) written = true;
  if (written) {
    static constexpr const char* kScript = "window.dispatchEvent(new Event('korvane-test-continue'));";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(data), kScript, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
  return G_SOURCE_CONTINUE;
}

// Opened for reading and writing, so the pipe always has a writer: no
// end-of-file between the test's writes, and the test's open never blocks.
void watch_continue_pipe(const char* path, WebKitWebView* view) {
  const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    g_printerr("KORVANE_TEST_CONTINUE: cannot open %s\n", path);
    return;
  }
  g_unix_fd_add(fd, G_IO_IN, on_continue_written, view);
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

void install_test_hooks(GtkWindow* window, WebKitWebView* view) {
  if (const char* pick = std::getenv("KORVANE_TEST_PICK")) {
    // One line per chooser, in the order they open; the last line stays.
    auto lines = std::make_shared<std::vector<std::string>>();
    std::istringstream text{std::string(pick)};
    for (std::string line; std::getline(text, line);) lines->push_back(line);
    if (lines->empty()) lines->push_back("");
    set_chooser_shown_hook([lines, next = std::make_shared<std::size_t>(0)](GtkWidget* dialog) {
      pick_in_chooser(dialog, (*lines)[std::min(*next, lines->size() - 1)]);
      ++*next;
    });
  }
  const char* script = std::getenv("KORVANE_TEST_SCRIPT");
  const char* result = std::getenv("KORVANE_TEST_RESULT");
  if (!script || !result) return;
  auto* hooks = new Hooks{window, view, read_file(script), result};
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), hooks);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(content, "korvaneTest", nullptr);
  g_signal_connect(content, "script-message-received::korvaneTest", G_CALLBACK(on_test_message), hooks);
  if (const char* pipe = std::getenv("KORVANE_TEST_CONTINUE")) watch_continue_pipe(pipe, view);
}

}  // namespace korvane::desktop

G_GNUC_END_IGNORE_DEPRECATIONS
