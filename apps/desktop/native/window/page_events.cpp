#include "window/page_events.h"

#include <utility>
#include <vector>

#include "commands/compact_json.h"
#include "window/bridge_script.h"

namespace korvane::desktop {
namespace {

// The payloads are JSON written by this program, so each is also a valid
// script expression; the page gets one call of its event entry per event.
std::string delivery_script(const std::vector<PageEvent>& events) {
  std::string script;
  for (const PageEvent& event : events) {
    script.append(kEventEntry).append("(").append(compact_json(event.name)).append(",");
    script.append(event.payload).append(");");
  }
  return script;
}

}  // namespace

void PageEvents::deliver_next() {
  while (std::optional<PageDelivery> delivery = relay_.take(kEventsPerDelivery)) {
    if (delivery->events.empty()) {
      delivery->reply();
      continue;
    }
    const std::string script = delivery_script(delivery->events);
    reply_after_delivery_ = std::move(delivery->reply);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, &PageEvents::on_delivered, this);
    return;
  }
}

void PageEvents::on_delivered(GObject* view, GAsyncResult* result, gpointer self) {
  // Whatever the script did (a page that is still loading has no event
  // entry yet), the page is done with it.
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  auto& events = *static_cast<PageEvents*>(self);
  if (std::function<void()> reply = std::exchange(events.reply_after_delivery_, nullptr)) reply();
  events.deliver_next();
}

}  // namespace korvane::desktop
