// Reading a command's arguments out of its JSON object, with the texts the
// page receives when one is missing or of the wrong type.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "commands/call.h"

namespace korvane::desktop {

// The text the page receives for a missing or mistyped argument; it names
// the command and the key.
struct ArgError {
  std::string text;
};

// The argument's value, or its error.
template <class T>
using Arg = std::variant<T, ArgError>;

Arg<std::string> text_arg(const Call& call, const char* key);
Arg<std::vector<std::string>> text_list_arg(const Call& call, const char* key);
Arg<double> number_arg(const Call& call, const char* key);

// Empties `value` without allocating. The JSON library allocates while it
// destroys a list or an object that still holds values, where running out
// of memory would end the process; emptied from the leaves up, each of
// them is destroyed empty.
void discard_json(nlohmann::json& value) noexcept;

// Empties the call's arguments once they are read (discard_json).
void discard_args(Call& call) noexcept;

}  // namespace korvane::desktop
