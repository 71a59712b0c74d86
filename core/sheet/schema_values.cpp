#include "sheet/schema_values.h"

namespace korvane::sheet {

Flag schema_flag(std::string_view value) {
  // The words as written come first: almost every flag is one of them.
  if (value == "1" || value == "true") return Flag::True;
  if (value == "0" || value == "false") return Flag::False;
  const std::string_view word = collapsed(value);
  if (word == "1") return Flag::True;
  if (word == "0" || word == "false") return Flag::False;
  return Flag::Unsure;
}

}  // namespace korvane::sheet
