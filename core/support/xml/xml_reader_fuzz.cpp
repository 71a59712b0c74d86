// Reads arbitrary bytes from a slice and from a stream split at a fuzzed
// piece size: both must deliver the same events and the same error, and the
// events written back must reproduce the input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
    append_event(transcript.written, *event);
    if (event->kind() == EventKind::EndOfInput) return transcript;
  }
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

  check(slice.failed == streamed.failed && slice.error == streamed.error);
  check(slice.kinds == streamed.kinds && slice.written == streamed.written);
  if (!slice.failed) {
    const bool bom_skipped = options.skip_byte_order_mark && text.starts_with("\xEF\xBB\xBF");
    check(slice.written == (bom_skipped ? text.substr(3) : text));
  } else {
    check(text.starts_with(slice.written) || (options.skip_byte_order_mark && text.substr(3).starts_with(slice.written)));
  }
  return 0;
}
