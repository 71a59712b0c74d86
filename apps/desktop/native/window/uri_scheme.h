// Serving the page from the compiled-in files under the application's own
// scheme, never from file://.
#pragma once

#include <webkit/webkit.h>

#include "config/compiled_config.h"

namespace korvane::desktop {

// Registers korvane:// on `context`, secure (the page is a secure context)
// and CORS-enabled (its module scripts load). Every request is answered
// from the table, with the policy on HTML pages; `config` must outlive the
// context.
void register_app_scheme(WebKitWebContext* context, const AppConfig& config);

}  // namespace korvane::desktop
