/*
 * Writes an ordered_json tree as compact text by walking it recursively and feeding each node to
 * run::JsonWriter; take() returns the finished text.
 */
#include "commands/compact_json.h"

#include "run/json_writer.h"

namespace korvane::desktop {

namespace {

using Json = nlohmann::ordered_json;

void write(run::JsonWriter& writer, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object:
      writer.begin_object();
      // ordered_json iterates members in insertion order, which is the order written.
      for (auto member = value.begin(); member != value.end(); ++member) {
        writer.key(member.key());
        write(writer, member.value());
      }
      writer.end_object();
      return;
    case Json::value_t::array:
      writer.begin_array();
      for (const Json& element : value) write(writer, element);
      writer.end_array();
      return;
    case Json::value_t::string: writer.string(value.get_ref<const Json::string_t&>()); return;
    case Json::value_t::number_float: writer.number(value.get<double>()); return;
    // Each number kind keeps its own overload, so integers stay exact: 2^64-1 is written in full
    // rather than rounded through a double.
    case Json::value_t::number_unsigned: writer.number(value.get<std::uint64_t>()); return;
    case Json::value_t::number_integer: writer.number(value.get<std::int64_t>()); return;
    case Json::value_t::boolean: writer.boolean(value.get<bool>()); return;
    // Covers null, discarded values and binary data.
    default: writer.null(); return;  // null, and the kinds JSON text has no form for
  }
}

}  // namespace

std::string compact_json(const nlohmann::ordered_json& value) {
  run::JsonWriter writer;
  write(writer, value);
  return writer.take();
}

}  // namespace korvane::desktop
