// Files and folders dragged onto the window, delivered to the page as paths.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

namespace korvane::desktop {

using EmitEvent = std::function<void(std::string_view event, std::string payload_json)>;

// A capture-phase drop target for file lists on `widget`, ahead of the web
// view's own drag handling: "drag-enter" and "drag-leave" with {}, and
// "drag-drop" with {"paths":[...]} in the order of the drop.
void attach_file_drop(GtkWidget* widget, EmitEvent emit);

}  // namespace korvane::desktop
