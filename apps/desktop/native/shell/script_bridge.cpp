#include "shell/script_bridge.h"

#include <atomic>
#include <string>

#include "app/compiled_config.h"
#include "commands/json_text.h"
#include "shell/bridge_script.h"
#include "shell/page_calls.h"

namespace korvane::desktop {
namespace {

// Settles one promise of the page. Sent from any thread; the answer
// reaches the page once the page has run every event sent before it.
class PageReply final : public ReplySink {
 public:
  PageReply(PageEvents& events, WebKitScriptMessageReply* reply, JSCContext* context)
      : events_(events), reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  // A call that ends without its reply (its task could not start, say)
  // still settles the page's promise. Nothing is released when the main
  // queue is closed: the process is ending.
  ~PageReply() override {
    if (!sent_.load()) send(Reply::failure("the command ended without a reply"));
  }

  void send(Reply reply) override {
    if (sent_.exchange(true)) return;  // one reply per call
    // {"ok":true,"value":<reply JSON>} or {"ok":false,"error":"text"}.
    std::string envelope = reply.ok ? "{\"ok\":true,\"value\":" + reply.text + "}"
                                    : "{\"ok\":false,\"error\":" + json_text(reply.text) + "}";
    events_.after_events([message = reply_, context = context_, envelope = std::move(envelope)] {
      JSCValue* value = jsc_value_new_string(context, envelope.c_str());
      webkit_script_message_reply_return_value(message, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(message);
      g_object_unref(context);
    });
  }

 private:
  PageEvents& events_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> sent_{false};
};

gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* message, gpointer data) {
  const BridgeContext& bridge = *static_cast<const BridgeContext*>(data);
  auto reply = std::make_shared<PageReply>(*bridge.events, message, jsc_value_get_context(value));

  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  nlohmann::json call_json = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
  g_free(text);
  if (!call_json.is_object() || !call_json.contains("command") || !call_json["command"].is_string()) {
    reply->send(Reply::failure("a command call must name its command"));
    return TRUE;
  }
  Call call;
  call.command = call_json["command"].get<std::string>();
  if (call_json.contains("args")) call.args = std::move(call_json["args"]);
  call.reply = std::move(reply);
  call.app = bridge.app;
  call.state = bridge.state;
  route_page_call(std::move(call));
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, const BridgeContext& context) {
  const std::string own_pages = std::string(kAppOrigin) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  const std::string source(bridge_script());
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kBridgeHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_call), const_cast<BridgeContext*>(&context));
}

}  // namespace korvane::desktop
