// Reads arbitrary bytes from a slice and from a stream split at a fuzzed
// piece size: both must deliver the same events and the same error, and the
// events written back must reproduce the input. A third reader, over the
// input or a copy with one byte changed, is offered the slice's events one
// for one and takes them with next_if_same where it can: it must read what
// next() alone reads.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "support/xml/xml_declaration.h"
#include "support/xml/xml_escape.h"
#include "support/xml/xml_reader.h"
#include "support/xml/xml_writer.h"
#include "testing/split_stream.h"

namespace {

using namespace korvane;
using namespace korvane::xml;

using korvane::testing::SplitStream;

void check(bool condition) {
  if (!condition) std::abort();
}

// Exercises the helpers that callers apply to tags and references.
void look_inside(const Event& event) {
  if (event.is_start_or_empty_tag() || event.kind() == EventKind::Declaration) {
    auto attributes = event.attributes();
    while (auto item = attributes.next()) {
      if (item->ok()) (void)normalize_attribute_value(item->value().raw_value);
    }
  }
  if (event.kind() == EventKind::Declaration) {
    (void)declaration_version(event);
    (void)declaration_encoding(event);
  }
  if (event.kind() == EventKind::Reference) {
    (void)unescape("&" + std::string(event.raw()) + ";");
  }
}

struct Transcript {
  std::string written;
  std::string kinds;
  std::string depths;  // the reader's depth after each event
  std::string error;
  bool failed = false;
};

Transcript read_all(Reader& reader, bool inspect) {
  Transcript transcript;
  for (;;) {
    auto event = reader.next();
    if (!event.ok()) {
      transcript.failed = true;
      transcript.error = event.error().text;
      return transcript;
    }
    if (inspect) {
      look_inside(*event);
      if (event->is_start_or_empty_tag()) (void)reader.resolve_element(event->name());
      check(OwnedEvent(*event).view() == *event);
    }
    transcript.kinds += static_cast<char>(event->kind());
    transcript.depths += static_cast<char>(reader.depth());
    append_event(transcript.written, *event);
    if (event->kind() == EventKind::EndOfInput) return transcript;
  }
}

Transcript read_matching(Reader& guide, Reader& reader) {
  Transcript transcript;
  for (;;) {
    const auto offered = guide.next();
    std::optional<Event> event;
    if (offered.ok() && reader.next_if_same(*offered, guide.event_bytes())) {
      event = *offered;
    } else {
      auto read = reader.next();
      if (!read.ok()) {
        transcript.failed = true;
        transcript.error = read.error().text;
        return transcript;
      }
      event = *read;
    }
    transcript.kinds += static_cast<char>(event->kind());
    transcript.depths += static_cast<char>(reader.depth());
    append_event(transcript.written, *event);
    if (event->kind() == EventKind::EndOfInput) return transcript;
  }
}

bool same_transcript(const Transcript& a, const Transcript& b) {
  return a.failed == b.failed && a.error == b.error && a.kinds == b.kinds && a.depths == b.depths &&
         a.written == b.written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t setup = data[0];
  const std::size_t piece = data[1] % 17 == 16 ? 8192 : data[1] % 17 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  ReaderOptions options;
  options.check_end_names = setup & 1;
  options.check_comments = setup & 2;
  options.resolve_namespaces = setup & 4;
  options.skip_byte_order_mark = setup & 8;

  Reader slice_reader(text, options);
  const Transcript slice = read_all(slice_reader, true);
  SplitStream stream(text, piece);
  Reader stream_reader(stream, options);
  const Transcript streamed = read_all(stream_reader, false);

  check(same_transcript(slice, streamed));

  std::string changed(text);
  if ((setup & 16) && !changed.empty()) changed[(data[1] * 7919u) % changed.size()] ^= static_cast<char>(setup | 1);
  Reader guide(text, options);
  SplitStream matched_stream(changed, piece);
  Reader matcher(matched_stream, options);
  const Transcript matched = read_matching(guide, matcher);
  if (changed == text) {
    check(same_transcript(matched, streamed));
  } else {
    SplitStream changed_stream(changed, piece);
    Reader changed_reader(changed_stream, options);
    check(same_transcript(matched, read_all(changed_reader, false)));
  }
  if (!slice.failed) {
    const bool bom_skipped = options.skip_byte_order_mark && text.starts_with("\xEF\xBB\xBF");
    check(slice.written == (bom_skipped ? text.substr(3) : text));
  } else {
    check(text.starts_with(slice.written) || (options.skip_byte_order_mark && text.substr(3).starts_with(slice.written)));
  }
  return 0;
}
