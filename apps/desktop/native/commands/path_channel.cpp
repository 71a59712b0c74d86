/*
 * Both ends share one State under a mutex. Sending stores the list and closes, while the Sender's
 * destructor only closes. Receive waits on the condition variable until either has happened, then
 * moves out whatever list is there.
 */
#include "commands/path_channel.h"

namespace korvane::desktop {

std::pair<PathChannel::Sender, PathChannel> PathChannel::open() {
  auto state = std::make_shared<State>();
  return {Sender(state), PathChannel(state)};
}

std::optional<PathList> PathChannel::receive() {
  std::unique_lock hold(state_->lock);
  state_->changed.wait(hold, [&] { return state_->list.has_value() || state_->closed; });
  return std::move(state_->list);
}

void PathChannel::Sender::send(PathList list) {
  // A moved-from Sender holds null state, so it neither sends nor closes.
  if (!state_) return;
  {
    std::lock_guard hold(state_->lock);
    // After one send, closed is set, so any later send leaves the first list in place.
    if (!state_->closed) state_->list = std::move(list);
    state_->closed = true;
  }
  state_->changed.notify_all();
}

PathChannel::Sender::~Sender() {
  if (!state_) return;
  {
    std::lock_guard hold(state_->lock);
    state_->closed = true;
  }
  state_->changed.notify_all();
}

}  // namespace korvane::desktop
