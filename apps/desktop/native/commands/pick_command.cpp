#include "commands/pick_command.h"

#include <memory>

#include "commands/compact_json.h"
#include "commands/path_channel.h"

namespace korvane::desktop {

void run_pick(const Call& call) {
  auto [sender, channel] = PathChannel::open();
  // Held only by the closures below, so that the channel closes when the
  // chooser is dropped without answering.
  auto shared_sender = std::make_shared<PathChannel::Sender>(std::move(sender));
  std::shared_ptr<AppHandle> app = call.app;
  bool queued = app->run_on_main([app, sender = std::move(shared_sender)]() mutable {
    if (!app->on_main_thread()) {
      sender->send({});
      return;
    }
    app->choose_inputs([sender = std::move(sender)](PathList paths) { sender->send(std::move(paths)); });
  });
  if (!queued) {
    call.reply->send(Reply::failure("the chooser cannot be shown: the window is closing"));
    return;
  }
  std::optional<PathList> chosen = channel.receive();
  if (!chosen) {
    call.reply->send(Reply::failure("receiving on a closed channel"));
    return;
  }
  call.reply->send(Reply::success(compact_json(*chosen)));
}

}  // namespace korvane::desktop
