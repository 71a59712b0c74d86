// The bridge between the page's global object and the application: injects
// the script interface and turns each posted call into a routed Call whose
// reply settles the page's promise.
#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "commands/call.h"
#include "window/page_events.h"

namespace korvane::desktop {

struct BridgeContext {
  PageEvents* events = nullptr;
  std::shared_ptr<AppHandle> app;
  std::shared_ptr<SharedState> state;
};

// Adds the script interface to every load of the application's own pages
// and handles their calls. `context` lives until the process ends.
void install_bridge(WebKitUserContentManager* manager, const BridgeContext& context);

}  // namespace korvane::desktop
