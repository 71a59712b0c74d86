// A JSON library tree as the text that the application sends: compact,
// written by run/json_writer.h, so with every double in its shortest exact
// form, which nlohmann's own dump does not give ("0.0" for 0, "0.0001" for
// 1e-04). The run's own texts (events, reply) are written without a tree
// (json_writer.h says why).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace korvane::desktop {

// No white space between tokens, members in insertion order. Strings are
// escaped as JSON requires (quotation mark, reverse solidus, control
// characters) and other bytes pass unchanged; text that is not valid UTF-8
// gets U+FFFD in place of the bad bytes, so writing never fails. Integers
// are written in decimal, a double in the shortest form that reads back as
// the same double ("0", "0.5", "1e-07"), and as null when it is NaN or an
// infinity, which JSON cannot carry.
std::string compact_json(const nlohmann::ordered_json& value);

}  // namespace korvane::desktop
