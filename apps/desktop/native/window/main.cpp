/*
 * Keeps freed memory for reuse, then returns the application's exit status.
 */
#include "window/run_desktop_app.h"
#include "support/heap_tuning.h"

int main() {
  korvane::keep_freed_memory_for_reuse();
  return korvane::desktop::run_desktop_app();
}
