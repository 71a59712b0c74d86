// The native choosers: workbooks and folders for the queue, and the
// dialog facility's folder chooser for the destination. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// One dialog for files and folders in any mix ("Add" takes the selection as
// it is, folders included); files only of the four workbook types. `done`
// gets the chosen paths in the dialog's order, empty when cancelled.
void show_inputs_chooser(GtkWindow* parent, std::function<void(std::vector<std::string>)> done);

// One folder; `done` gets nothing when cancelled.
void show_folder_chooser(GtkWindow* parent, std::function<void(std::optional<std::string>)> done);

#ifdef KORVANE_TEST_HOOKS
// Test builds: called with each chooser dialog once it is shown.
void set_chooser_shown_hook(std::function<void(GtkWidget* dialog)> hook);
#endif

}  // namespace korvane::desktop
