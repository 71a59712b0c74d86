#include "window/script_bridge.h"

#include <memory>
#include <optional>
#include <string>

#include "config/compiled_config.h"
#include "page_link/page_calls.h"
#include "page_link/page_reply.h"
#include "window/bridge_script.h"

namespace korvane::desktop {
namespace {

// Settles the page's promise with a reply's envelope (main thread).
void return_to_page(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& envelope) {
  g_autoptr(JSCValue) value = jsc_value_new_string(context, envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  webkit_script_message_reply_unref(reply);
  g_object_unref(context);
}

// Delivers a reply's envelope to the page's promise. Called from any
// thread.
// - A reply that the main thread sends while it dispatches the call (an
//   immediate command's, or a refusal) is returned at once. It tells
//   nothing that the events still on their way would change, and a `stop`
//   must not wait while a run's flood of events reaches the page.
// - A reply sent later, by a task, reaches the page once the page has run
//   every event sent before it: a run's reply comes after the run's events.
// Nothing is released when the main queue is closed: the process is ending.
PageReply::Deliver settle(PageEvents& events, WebKitScriptMessageReply* reply, JSCContext* context,
                          std::shared_ptr<const CallDispatch> dispatch) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  return [&events, reply, context, dispatch = std::move(dispatch)](std::string envelope) {
    if (dispatch->within()) return return_to_page(reply, context, envelope);
    events.after_events([reply, context, envelope = std::move(envelope)] { return_to_page(reply, context, envelope); });
  };
}

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* message, gpointer data) {
  const BridgeContext& bridge = *static_cast<const BridgeContext*>(data);
  auto dispatch = std::make_shared<CallDispatch>();
  auto reply = std::make_shared<PageReply>(settle(*bridge.events, message, jsc_value_get_context(value), dispatch));

  g_autofree char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  Call call;
  std::optional<std::string> refused = read_call_message(text ? text : "", call);
  if (refused) {
    reply->send(Reply::failure(*refused));
    dispatch->end();
    return TRUE;
  }
  call.reply = std::move(reply);
  call.app = bridge.app;
  call.state = bridge.state;
  route_page_call(std::move(call));
  dispatch->end();
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, const BridgeContext& context) {
  const std::string own_pages = std::string(kAppOrigin) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  const std::string source(bridge_script());
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_call), const_cast<BridgeContext*>(&context));
}

}  // namespace korvane::desktop
