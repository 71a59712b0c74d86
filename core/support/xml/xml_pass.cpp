/*
 * Derives the reader settings for streamed passes from resource limits, maps a reader's error to a
 * package error that names the part, and tests whether an event is blank text.
 */
#include "support/xml/xml_pass.h"

#include <string>

#include "support/text.h"

namespace korvane::xml {

ReaderOptions capped_pass_options(const Limits& limits) {
  ReaderOptions options = ReaderOptions::worksheet();
  options.max_event_bytes = limits.metadata_part_bytes;
  return options;
}

ReaderOptions paired_pass_options(const Limits& limits) {
  // Builds on the capped settings, so both pass kinds share the event cap.
  ReaderOptions options = capped_pass_options(limits);
  options.check_end_names = true;
  options.max_depth = limits.xml_depth;
  return options;
}

Error part_error(std::string_view what, std::string_view part, const XmlError& error) {
  // Cap overruns become resource limits and a foreign encoding becomes unsupported; any other
  // reader error means a malformed part.
  if (error.kind == XmlError::Kind::TooLarge) return Error::resource_limit("XML event size in " + text::excerpt(part));
  if (error.kind == XmlError::Kind::TooDeep) return Error::resource_limit("XML nesting depth in " + text::excerpt(part));
  if (error.kind == XmlError::Kind::Encoding) return Error::unsupported(error.text + " in " + text::excerpt(part));
  return Error::invalid_package(std::string(what) + " in " + text::excerpt(part) + ": " + error.text);
}

bool is_blank_text(const Event& event) {
  // skip_white_space gives the first non-blank offset; reaching the size means all blank, and
  // empty text gives 0 == 0.
  return event.kind() == EventKind::Text && text::skip_white_space(event.raw(), 0) == event.raw().size();
}

}  // namespace korvane::xml
