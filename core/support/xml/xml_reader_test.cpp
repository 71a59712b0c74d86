#include "support/xml/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/xml/xml_writer.h"
#include "testing/split_stream.h"

namespace korvane::xml {
namespace {

// Every event until the end or the first error, each as "kind:raw".
struct Transcript {
  std::vector<std::string> events;
  std::string written;  // the events written back
  std::optional<XmlError> error;
  friend bool operator==(const Transcript&, const Transcript&) = default;
};

Transcript read_all(Reader& reader) {
  Transcript transcript;
  for (;;) {
    auto event = reader.next();
    if (!event.ok()) {
      transcript.error = event.error();
      return transcript;
    }
    append_event(transcript.written, *event);
    if (event->kind() == EventKind::EndOfInput) return transcript;
    transcript.events.push_back(std::string(kind_name(event->kind())) + ":" + std::string(event->raw()));
  }
}

Transcript read_slice(std::string_view text, ReaderOptions options = {}) {
  Reader reader(text, options);
  return read_all(reader);
}

Transcript read_stream(std::string_view text, std::size_t piece, ReaderOptions options = {}) {
  testing::SplitStream stream(text, piece);
  Reader reader(stream, options);
  return read_all(reader);
}

TEST(XmlReader, DeliversEveryKindRaw) {
  const std::string text =
      "<?xml version=\"1.0\"?>\r\n<!DOCTYPE r [<!ENTITY e \"x\">]><?pi data?>"
      "<r a='1' b=\"&amp;\"><!-- c --><e/><f x='>' /><![CDATA[<x>]]>t &lt; u&#65;</r >";
  const Transcript t = read_slice(text);
  ASSERT_FALSE(t.error) << t.error->text;
  const std::vector<std::string> expected = {
      "declaration:xml version=\"1.0\"",
      "text:\r\n",
      "DOCTYPE:DOCTYPE r [<!ENTITY e \"x\">]",
      "processing instruction:pi data",
      "start tag:r a='1' b=\"&amp;\"",
      "comment: c ",
      "empty tag:e",
      "empty tag:f x='>' ",
      "CDATA:<x>",
      "text:t ",
      "reference:lt",
      "text: u",
      "reference:#65",
      "end tag:r ",
  };
  EXPECT_EQ(t.events, expected);
  EXPECT_EQ(t.written, text);
}

TEST(XmlReader, StreamAgreesWithSliceForEverySplit) {
  const std::string text =
      "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE x><a xmlns:p='u'><p:b c=\"1\"/>x&amp;y<!--z-->"
      "<![CDATA[q]]]]><?p i?></a>";
  for (const ReaderOptions options : {ReaderOptions{}, ReaderOptions::worksheet(), ReaderOptions::metadata()}) {
    const Transcript expected = read_slice(text, options);
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
      EXPECT_EQ(read_stream(text, piece, options), expected) << "piece " << piece;
    }
  }
}

}  // namespace
}  // namespace korvane::xml
