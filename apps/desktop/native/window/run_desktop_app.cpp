#include "window/run_desktop_app.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>

#include "config/compiled_config.h"
#include "assets/asset_lookup.h"
#include "commands/call.h"
#include "window/end_signals.h"
#include "window/window_shell.h"

namespace korvane::desktop {
namespace {

constexpr int kStartFailure = 101;

int fail_to_start(const char* reason) {
  std::fprintf(stderr, "failed to start Korvane: %s\n", reason);
  return kStartFailure;
}

}  // namespace

int run_desktop_app() {
  static const AppConfig config = build_app_config(embedded_assets());
  // Set before GTK starts: the web view keeps the page's stored data (its
  // theme) under the program name, which must not follow the binary's name.
  const std::string program(config.identity.program_name);
  const std::string product(config.identity.product_name);
  g_set_prgname(program.c_str());
  g_set_application_name(product.c_str());
  free_end_signals_from_web_engine();

  if (!gtk_init_check()) {
    return fail_to_start("no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  if (!asset_by_key(*config.assets, "/index.html")) {
    return fail_to_start("this build holds no index.html page");
  }
  auto state = std::make_shared<SharedState>();
  return run_window_shell(config, std::move(state));
}

}  // namespace korvane::desktop
