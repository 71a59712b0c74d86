/*
 * Decides whether a run should stop, by its deadline or its flag.
 */
#include "engine/options.h"

namespace korvane {

bool BatchOptions::stopped() const {
  if (deadline && Clock::now() >= *deadline) return true;
  return stop_flag && stop_flag->load();
}

}  // namespace korvane
