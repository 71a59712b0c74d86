#include "support/typed_values.h"

namespace korvane::typed {
namespace {

std::string_view without_xml_space(std::string_view text) {
  while (!text.empty() && xml::is_xml_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && xml::is_xml_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

Flag read_flag(std::string_view value) {
  // The words as written come first: almost every flag is one of them.
  if (value == "1" || value == "true") return Flag::True;
  if (value == "0" || value == "false") return Flag::False;
  const std::string_view word = without_xml_space(value);
  if (word == "0" || word == "false") return Flag::False;
  return Flag::Unsure;
}

}  // namespace korvane::typed
