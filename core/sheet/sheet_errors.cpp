#include "sheet/sheet_errors.h"

#include <string>

namespace korvane::sheet {

Error truncated(std::string_view part, std::string_view what) {
  return Error::invalid_package("worksheet XML in " + std::string(part) + ": the part ends inside " +
                                std::string(what));
}

Error xml_error(std::string_view part, const xml::XmlError& error) {
  if (error.kind == xml::XmlError::Kind::TooLarge) return Error::resource_limit("XML event size in " + std::string(part));
  if (error.kind == xml::XmlError::Kind::TooDeep) return Error::resource_limit("XML nesting depth in " + std::string(part));
  return Error::invalid_package("worksheet XML in " + std::string(part) + ": " + error.text);
}

Error verification_failed(std::string_view part, std::string_view message) {
  return Error::verification(std::string(part) + ": " + std::string(message));
}

}  // namespace korvane::sheet
