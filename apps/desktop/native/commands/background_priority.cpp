#include "commands/background_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace korvane::desktop {

bool lower_to_background_priority() {
  // On Linux a nice value belongs to one thread, named by its thread id,
  // and a new thread starts with its creator's.
  const auto thread = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);
  if (current == -1 && errno != 0) return false;
  if (current >= kBackgroundNice) return true;
  return setpriority(PRIO_PROCESS, thread, kBackgroundNice) == 0;
}

}  // namespace korvane::desktop
