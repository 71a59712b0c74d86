#include "window/window_shell.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

#include "page_link/main_queue.h"
#include "window/end_signals.h"
#include "window/file_drop.h"
#include "window/gtk_app_handle.h"
#include "window/page_events.h"
#include "window/script_bridge.h"
#include "window/uri_scheme.h"
#ifdef KORVANE_TEST_HOOKS
#include "testing/test_hooks.h"
#endif

namespace korvane::desktop {
namespace {

// How long a closed window waits for a stopped run to clean up.
constexpr auto kCloseWait = std::chrono::seconds(5);
constexpr guint kClosePollMs = 50;
// How long the ended loop waits for background tasks to finish their reply.
constexpr auto kTaskWait = std::chrono::seconds(1);

// Everything the window's callbacks reach; lives until the process ends.
struct Shell {
  GtkApplication* application = nullptr;
  const AppConfig* config = nullptr;
  std::shared_ptr<SharedState> state;
  MainQueue queue;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<PageEvents> events;
  std::shared_ptr<GtkAppHandle> app;
  BridgeContext bridge;
  bool closing = false;
  int exit_status = 0;
  std::chrono::steady_clock::time_point close_deadline;
};

bool run_in_progress(const SharedState& state) { return state.busy.in_progress(); }

void end_loop(Shell& shell) { g_application_quit(G_APPLICATION(shell.application)); }

gboolean poll_stopped_run(gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  if (run_in_progress(*shell.state) && std::chrono::steady_clock::now() < shell.close_deadline) {
    return G_SOURCE_CONTINUE;
  }
  end_loop(shell);
  return G_SOURCE_REMOVE;
}

// Ends the loop at once when no run is going; otherwise stops the run,
// hides the window and ends the loop once the run has removed its
// candidates, or after kCloseWait. True when the loop ends at once.
bool begin_close(Shell& shell) {
  if (shell.closing) return false;  // already waiting for the run
  if (!run_in_progress(*shell.state)) {
    end_loop(shell);
    return true;
  }
  shell.closing = true;
  shell.state->cancelled.request_stop();
  gtk_widget_set_visible(GTK_WIDGET(shell.window), FALSE);
  shell.close_deadline = std::chrono::steady_clock::now() + kCloseWait;
  g_timeout_add(kClosePollMs, poll_stopped_run, &shell);
  return false;
}

gboolean on_close_request(GtkWindow*, gpointer data) {
  // FALSE lets GTK destroy the window; TRUE keeps it (hidden) while the
  // stopped run cleans up.
  return begin_close(*static_cast<Shell*>(data)) ? FALSE : TRUE;
}

// A signal that asks the application to end does what closing the window
// does, and the process then exits with 128 + the signal's number.
void end_on_signals(Shell& shell) {
  handle_end_signals([&shell](int number) {
    if (shell.exit_status == 0) shell.exit_status = 128 + number;
    begin_close(shell);
  });
}

bool is_own_page(const char* uri) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  return uri && std::string(uri).starts_with(prefix);
}

// The page never leaves its own origin: other navigations and new windows
// are refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// The page is the whole window, so the keyboard focus stays in it. GTK
// takes the focus out of the web view when the page lets it go past its
// last control, or on Ctrl+Tab; with nothing else in the window it would
// land on nothing, and Tab would then never bring it back.
gboolean refocus_view(gpointer data) {
  GtkWidget* view = GTK_WIDGET(data);
  auto* window = GTK_WINDOW(gtk_widget_get_root(view));
  if (window && gtk_window_get_focus(window) == nullptr && gtk_widget_get_visible(GTK_WIDGET(window))) {
    gtk_widget_grab_focus(view);
  }
  return G_SOURCE_REMOVE;
}

void keep_focus_in_view(GtkWindow* window, GParamSpec*, gpointer view) {
  if (gtk_window_get_focus(window) != nullptr) return;
  // Once GTK has finished moving the focus: taken back from within the
  // move, the view would hold GTK's focus while the page lost the next key.
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, refocus_view, g_object_ref(view), g_object_unref);
}

// The page scrolls its long list itself, a frame at a time, holding the
// rows of each place in the frame that shows it. The engine would otherwise
// scroll such a box on a layer of its own, whose tiles it paints apart from
// the frame: on a busy machine without a graphics processor, a frame then
// showed the list blank at its new place now and then during fast wheel
// flicks (2 screenshots in 660), though the page held the rows there; with
// the box scrolled in the page's own frames, none in 1,356. A dragged thumb
// then moves the box in those frames too, and follows the pointer as well.
void scroll_boxes_with_the_page(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "AsyncOverflowScrolling") {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

WebKitWebView* make_web_view(Shell& shell) {
  g_autoptr(WebKitWebContext) context = webkit_web_context_new();
  register_app_scheme(context, *shell.config);
  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  scroll_boxes_with_the_page(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  return view;
}

GtkWindow* make_window(GtkApplication* application, const WindowConfig& config) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new());
  // The application runs while its window is there.
  gtk_window_set_application(window, application);
  const std::string title(config.title);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  // On a GTK window the size request is its minimum size.
  gtk_widget_set_size_request(GTK_WIDGET(window), config.min_width, config.min_height);
  gtk_window_set_resizable(window, TRUE);
  return window;
}

// Opens the window, once: the application takes no command line and no
// remote activation (it is not unique), so this runs when the loop starts.
void on_activate(GApplication*, gpointer data) {
  Shell* shell = static_cast<Shell*>(data);
  if (shell->window) return gtk_window_present(shell->window);
  const AppConfig& config = *shell->config;
  shell->window = make_window(shell->application, config.window);
  shell->view = make_web_view(*shell);
  g_object_ref_sink(shell->view);
  gtk_window_set_child(shell->window, GTK_WIDGET(shell->view));

  shell->events = std::make_unique<PageEvents>(shell->queue, shell->view);
  shell->app = std::make_shared<GtkAppHandle>(shell->queue, *shell->events, shell->window);
  shell->bridge = BridgeContext{shell->events.get(), shell->app, shell->state};
  install_bridge(webkit_web_view_get_user_content_manager(shell->view), shell->bridge);
  attach_file_drop(GTK_WIDGET(shell->view), [app = shell->app](std::string_view event, std::string payload) {
    app->emit(event, std::move(payload));
  });
  g_signal_connect(shell->window, "close-request", G_CALLBACK(on_close_request), shell);
  g_signal_connect(shell->window, "notify::focus-widget", G_CALLBACK(keep_focus_in_view), shell->view);
  end_on_signals(*shell);
#ifdef KORVANE_TEST_HOOKS
  install_test_hooks(shell->window, shell->view);
#endif

  const std::string page = std::string(kAppOrigin) + "/" + std::string(config.window.page);
  webkit_web_view_load_uri(shell->view, page.c_str());
  gtk_window_present(shell->window);
}

}  // namespace

int run_window_shell(const AppConfig& config, std::shared_ptr<SharedState> state) {
  // The compiled identity names the application. Not unique: a second
  // start opens a window of its own instead of handing over to the first.
  const std::string identifier(config.identity.identifier);
  g_autoptr(GtkApplication) application = gtk_application_new(identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  // Deliberately never freed: worker threads may still post to its queue
  // while the process ends.
  auto* shell = new Shell;
  shell->application = application;
  shell->config = &config;
  shell->state = std::move(state);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), shell);

  // No arguments: the application reads no command line.
  g_application_run(G_APPLICATION(application), 0, nullptr);
  shell->queue.close();

  // A task still running (a chooser left open, a run that did not stop in
  // time) must not meet the process's static destructors: it is left to
  // the process's end.
  if (shell->app && !shell->app->join_tasks_for(kTaskWait)) {
    std::fflush(nullptr);
    _exit(shell->exit_status);
  }
  return shell->exit_status;
}

}  // namespace korvane::desktop
