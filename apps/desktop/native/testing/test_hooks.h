// Test builds only (korvane_desktop_testable): lets an outside test drive
// the real window. Never compiled into korvane_desktop.
//
//   KORVANE_TEST_SCRIPT  a script file run in the page once it has loaded;
//                        it reports through
//                        window.webkit.messageHandlers.korvaneTest.postMessage(
//                          JSON.stringify({kind: "result", text}) or {kind: "close"})
//   KORVANE_TEST_RESULT  the file that receives the reported text
//                        {kind: "prefer-dark", value: bool} sets GTK's dark
//                        preference; {kind: "snapshot", path} saves what the
//                        web view shows as a PNG, then calls
//                        window.korvaneTestSnapshotTaken(saved) in the page
//   KORVANE_TEST_CONTINUE  a named pipe (mkfifo); each write to it fires
//                        the page event "korvane-test-continue"
//   KORVANE_TEST_PICK    when set, each chooser picks a path and confirms as
//                        soon as it is selected; "FOLDER/*" opens FOLDER and
//                        takes everything listed; empty cancels. One line per
//                        chooser, in the order they open (the last line stays)
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace korvane::desktop {

void install_test_hooks(GtkWindow* window, WebKitWebView* view);

}  // namespace korvane::desktop
