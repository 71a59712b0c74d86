/*
 * Builds the worksheet passes' errors. truncated and verification_failed name the part through
 * text::excerpt; xml_error leaves the wording to xml::part_error under the label "worksheet XML".
 */
#include "sheet/sheet_errors.h"

#include <string>

#include "support/text.h"
#include "support/xml/xml_pass.h"

namespace korvane::sheet {

Error truncated(std::string_view part, std::string_view what) {
  return Error::invalid_package("worksheet XML in " + text::excerpt(part) + ": the part ends inside " +
                                std::string(what));
}

Error xml_error(std::string_view part, const xml::XmlError& error) {
  return xml::part_error("worksheet XML", part, error);
}

Error verification_failed(std::string_view part, std::string_view message) {
  return Error::verification(text::excerpt(part) + ": " + std::string(message));
}

}  // namespace korvane::sheet
