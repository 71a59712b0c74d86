/*
 * Connects calls posted by the page to the application. install_bridge injects the bridge script
 * into top frames of the app's own pages at document start and registers a handler that replies.
 * It also allocates one Bridge, which the signal's destroy notifier deletes. Each call takes a
 * reference on its reply and its script context, then hands the text to receive_page_call with a
 * WebViewReplyRoute. Those references are released only in settle.
 */
#include "window/script_bridge.h"

#include <functional>
#include <string>
#include <utility>

#include "config/compiled_config.h"
#include "page_link/call_reception.h"
#include "window/bridge_script.h"

namespace korvane::desktop {
namespace {

// Replies through the web view, the part of their way that needs WebKit.
class WebViewReplyRoute final : public PageReplyRoute {
 public:
  explicit WebViewReplyRoute(PageEvents& events) : events_(events) {}

  // Resolves the page's promise with the envelope as a JS string, which the page script parses,
  // then drops the two references that on_call took.
  void settle(const PagePromise& promise, const char* envelope) noexcept override {
    auto* reply = static_cast<WebKitScriptMessageReply*>(promise.reply);
    auto* context = static_cast<JSCContext*>(promise.context);
    g_autoptr(JSCValue) value = jsc_value_new_string(context, envelope);
    webkit_script_message_reply_return_value(reply, value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  // Lets a reply wait until the events sent before it have run in the page.
  bool after_events(std::function<void()> work) override { return events_.after_events(std::move(work)); }

 private:
  PageEvents& events_;
};

struct Bridge {
  const BridgeContext& context;
  WebViewReplyRoute route;
};

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* message, gpointer data) {
  Bridge& bridge = *static_cast<Bridge*>(data);
  JSCContext* context = jsc_value_get_context(value);
  // Held until the reply settles them.
  g_object_ref(context);
  webkit_script_message_reply_ref(message);
  // A message that is not a string reaches receive_page_call as empty text.
  g_autofree char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  receive_page_call(text ? text : "", PagePromise{message, context}, bridge.route, bridge.context.app,
                    bridge.context.state);
  // TRUE tells WebKit that this handler answers the message, possibly later through settle.
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, const BridgeContext& context) {
  // The allow pattern limits injection to URLs under the app origin, so other pages get no
  // window.korvane.
  const std::string own_pages = std::string(kAppOrigin) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  const std::string source(bridge_script());
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  // Bridge holds a reference to `context`, not a copy, so `context` must outlive the manager.
  auto* bridge = new Bridge{context, WebViewReplyRoute(*context.events)};
  g_signal_connect_data(
      manager, signal.c_str(), G_CALLBACK(on_call), bridge,
      [](gpointer data, GClosure*) { delete static_cast<Bridge*>(data); }, GConnectFlags{});
}

}  // namespace korvane::desktop
