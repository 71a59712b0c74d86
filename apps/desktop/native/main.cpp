/*
 * Entry point: the program's exit code is whatever run_desktop_app returns.
 */
#include "app/run_desktop_app.h"

int main() { return korvane::desktop::run_desktop_app(); }
