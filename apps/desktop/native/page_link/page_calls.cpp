#include "page_link/page_calls.h"

#include <array>

#include "commands/call_args.h"
#include "commands/compact_json.h"
#include "commands/invoke_handler.h"

namespace korvane::desktop {
namespace {

constexpr std::string_view kFolderChooser = "dialog:open";

// What the shell can do but the page may not ask for: other dialogs, and
// every change to the window or the web view.
constexpr std::array<std::string_view, 10> kRefusedShellCommands = {
    "dialog:save",     "dialog:message",   "dialog:ask",        "dialog:confirm", "window:close",
    "window:set_size", "window:set_title", "window:set_position", "window:create", "webview:create",
};

// {"directory":true} only; the page has no other use for the dialog facility.
void open_folder_chooser(const Call& call) {
  const auto directory = call.args.is_object() ? call.args.find("directory") : call.args.end();
  if (directory == call.args.end() || *directory != true) {
    call.reply->send(Reply::failure("dialog:open chooses folders only: pass {\"directory\":true}"));
    return;
  }
  std::shared_ptr<ReplySink> reply = call.reply;
  call.app->choose_folder([reply](std::optional<std::string> folder) {
    reply->send(Reply::success(folder ? compact_json(*folder) : "null"));
  });
}

// The message as read, emptied when it goes, whichever way (discard_json).
struct MessageTree {
  nlohmann::json value;
  ~MessageTree() { discard_json(value); }
};

}  // namespace

std::optional<std::string> read_call_message(std::string_view text, Call& call) {
  // Checked before it is read: the reader drops what it has read of a text
  // that turns out wrong, and dropping a tree allocates.
  if (!nlohmann::json::accept(text)) return "a command call must be valid JSON";
  MessageTree tree{nlohmann::json::parse(text, nullptr, false)};
  nlohmann::json& message = tree.value;
  if (message.is_discarded()) return "a command call must be valid JSON";
  const auto command = message.is_object() ? message.find("command") : message.end();
  if (command == message.end() || !command->is_string()) return "a command call must name its command";
  call.command = command->get<std::string>();
  if (const auto args = message.find("args"); args != message.end()) call.args = std::move(*args);
  return std::nullopt;
}

bool is_shell_command(std::string_view name) {
  if (name == kFolderChooser) return true;
  for (std::string_view refused : kRefusedShellCommands) {
    if (name == refused) return true;
  }
  return false;
}

void route_page_call(Call call) {
  if (call.command == kFolderChooser) return open_folder_chooser(call);
  if (is_shell_command(call.command)) {
    call.reply->send(Reply::failure("shell command " + call.command + " is not allowed for this page"));
    return;
  }
  std::shared_ptr<ReplySink> reply = call.reply;
  std::string name = call.command;
  if (!invoke_handler(std::move(call))) reply->send(Reply::failure("command " + name + " not found"));
}

}  // namespace korvane::desktop
