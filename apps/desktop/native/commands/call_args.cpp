/*
 * Reads typed arguments out of a call's JSON object. Each reader returns either the value or an
 * ArgError whose text names the command, the key and, for a wrong type, the JSON type found.
 * discard_json empties a tree from the leaves upward.
 */
#include "commands/call_args.h"

namespace korvane::desktop {
namespace {

ArgError missing(const Call& call, const char* key) {
  return {"invalid arguments for command " + call.command + ": missing required key " + key};
}

ArgError wrong_type(const Call& call, const char* key, const char* expected, const nlohmann::json& found) {
  return {"invalid arguments for command " + call.command + ": key " + key + " must be " + expected + ", found " +
          found.type_name()};
}

const nlohmann::json* find(const Call& call, const char* key) {
  // Arguments that are not an object, such as "[]", are read as a missing key rather than a wrong
  // type: reveal with "[]" gives "missing required key path".
  if (!call.args.is_object()) return nullptr;
  auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

}  // namespace

Arg<std::string> text_arg(const Call& call, const char* key) {
  const nlohmann::json* value = find(call, key);
  if (!value) return missing(call, key);
  if (!value->is_string()) return wrong_type(call, key, "a text", *value);
  return value->get<std::string>();
}

Arg<std::vector<std::string>> text_list_arg(const Call& call, const char* key) {
  const nlohmann::json* value = find(call, key);
  if (!value) return missing(call, key);
  if (!value->is_array()) return wrong_type(call, key, "a list of texts", *value);
  std::vector<std::string> texts;
  texts.reserve(value->size());
  for (const nlohmann::json& item : *value) {
    // The first element that is not a string rejects the whole list and names its own type:
    // ["a",1] gives "found number".
    if (!item.is_string()) return wrong_type(call, key, "a list of texts", item);
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

Arg<double> number_arg(const Call& call, const char* key) {
  const nlohmann::json* value = find(call, key);
  if (!value) return missing(call, key);
  if (!value->is_number()) return wrong_type(call, key, "a number", *value);
  // Any JSON number, integer or floating, passes and is read as a double.
  return value->get<double>();
}

void discard_json(nlohmann::json& value) noexcept {
  if (!value.is_array() && !value.is_object()) return;
  // Children are emptied first, so the clear() below only destroys containers that are already
  // empty.
  for (nlohmann::json& element : value) discard_json(element);
  if (value.is_array()) {
    value.get_ref<nlohmann::json::array_t&>().clear();
  } else {
    value.get_ref<nlohmann::json::object_t&>().clear();
  }
}

void discard_args(Call& call) noexcept { discard_json(call.args); }

}  // namespace korvane::desktop
