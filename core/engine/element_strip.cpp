/*
 * Streams one XML part event by event and drops each element with a given local name, together
 * with all of its content. It then proves a candidate by replaying the same removal over the
 * source while reading the candidate in step. Both passes track how deeply removed elements are
 * nested, skip events inside them, and fail on a part that ends while one is open. Source events
 * go through HeartbeatReader, which turns reader errors into part errors and lets progress cancel
 * the pass; candidate events are read without it.
 */
#include "engine/element_strip.h"

#include <optional>

#include "support/text.h"
#include "support/xml/xml_pass.h"
#include "support/xml/xml_reader.h"
#include "support/xml/xml_writer.h"

namespace korvane::engine {

namespace {

Error ends_inside(std::string_view part, std::string_view element) {
  return Error::invalid_package("XML in " + text::excerpt(part) + ": the part ends inside a " + std::string(element));
}

// "XML in {part}: {the reader's text}", or a resource limit for an event
// past the size cap.
Error xml_part_error(std::string_view part, const xml::XmlError& error) { return xml::part_error("XML", part, error); }

// Reads source events, each counted by the pass's stop check.
class HeartbeatReader {
 public:
  HeartbeatReader(InputStream& stream, std::string_view part, const Limits& limits, Stage stage,
                  ProgressCallback& progress)
      : reader_(stream, xml::capped_pass_options(limits)), part_(part), stop_check_(part, stage, progress) {}

  // The stop check runs only after an event was read successfully, so cancellation takes effect
  // between events, before the event is used.
  Result<xml::Event> next() {
    auto event = reader_.next();
    if (!event) return xml_part_error(part_, event.error());
    if (stop_check_.stops()) return Error::cancelled();
    return *event;
  }

 private:
  xml::Reader reader_;
  std::string_view part_;
  xml::StopCheck stop_check_;
};

// How an event of the source stands to the elements being removed.
enum class Removal { Opens, Closes, Alone, Other };

// Matching uses the name after the last colon, so x:sheetDataSet and sheetDataSet both match. An
// end tag is classified by its own name, not by the tag it closes.
Removal classify(const xml::Event& event, std::string_view element) {
  const bool tag = event.kind() == xml::EventKind::StartTag || event.kind() == xml::EventKind::EndTag ||
                   event.kind() == xml::EventKind::EmptyTag;
  if (!tag || xml::name_after_last_colon(event.name()) != element) return Removal::Other;
  if (event.kind() == xml::EventKind::StartTag) return Removal::Opens;
  if (event.kind() == xml::EventKind::EndTag) return Removal::Closes;
  return Removal::Alone;
}

}  // namespace

Result<std::uint64_t> strip_elements(InputStream& source, OutputStream& out, std::string_view element,
                                     std::string_view part, const Limits& limits, ProgressCallback& progress) {
  HeartbeatReader reader(source, part, limits, Stage::Writing, progress);
  xml::Writer writer(out);
  // depth counts the removed elements that are currently open; removed counts only outermost ones.
  std::uint64_t depth = 0;
  std::uint64_t removed = 0;
  for (;;) {
    KORVANE_ASSIGN_OR_RETURN(const xml::Event event, reader.next());
    if (event.kind() == xml::EventKind::EndOfInput) {
      if (depth != 0) return ends_inside(part, element);
      return removed;
    }
    switch (classify(event, element)) {
      case Removal::Opens:
        // Only an opening at depth 0 counts, so a matching element nested inside a removed one
        // adds nothing.
        if (depth++ == 0) ++removed;
        break;
      case Removal::Closes:
        // A matching end tag at depth 0 is dropped and leaves depth at 0.
        if (depth > 0) --depth;
        break;
      case Removal::Alone:
        if (depth == 0) ++removed;
        break;
      case Removal::Other:
        // Events outside removed elements are written as read, white space included, so the text
        // on either side of a removed element stays.
        if (depth == 0) {
          if (auto written = writer.write(event); !written) return Error::io(written.take_error());
        }
        break;
    }
  }
}

Status verify_stripped(InputStream& source, InputStream& candidate, std::string_view element,
                       std::string_view part, const Limits& limits, ProgressCallback& progress) {
  HeartbeatReader source_reader(source, part, limits, Stage::Verifying, progress);
  xml::Reader candidate_reader(candidate, xml::capped_pass_options(limits));
  // The candidate event waiting for a match; a blank source event may pass without consuming it.
  std::optional<xml::OwnedEvent> held;
  std::uint64_t depth = 0;
  for (;;) {
    KORVANE_ASSIGN_OR_RETURN(const xml::Event event, source_reader.next());
    const Removal removal = classify(event, element);
    if (removal == Removal::Opens) {
      ++depth;
      continue;
    }
    if (removal == Removal::Closes) {
      if (depth > 0) --depth;
      continue;
    }
    if (removal == Removal::Alone) continue;
    // Checked before the depth test below, which would otherwise skip the end of input.
    if (event.kind() == xml::EventKind::EndOfInput && depth > 0) return ends_inside(part, element);
    if (depth > 0) continue;

    if (!held) {
      auto next = candidate_reader.next();
      if (!next) return xml_part_error(part, next.error());
      held = xml::OwnedEvent(*next);
    }
    // A blank source event consumes the held event only if that event is blank too. For example,
    // source text "\n  ", a removed element, then "\n" reaches the candidate as one text "\n  \n":
    // the first blank piece consumes it, and the second waits beside the held </a>.
    if (xml::is_blank_text(event)) {
      if (xml::is_blank_text(held->view())) held.reset();
      continue;
    }
    // Every other source event outside removed elements must equal the held candidate event.
    if (!(event == held->view())) {
      return Error::verification(text::excerpt(part) + ": candidate differs from the original beyond the removed " +
                                 std::string(element));
    }
    // Both sides reached their end together, so nothing in the candidate is left unmatched.
    if (event.kind() == xml::EventKind::EndOfInput) return {};
    held.reset();
  }
}

}  // namespace korvane::engine
