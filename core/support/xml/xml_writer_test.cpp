/*
 * Tests the writer three ways: text copied through the reader and then the writer must come back
 * unchanged, however the input stream is split into reads; each event kind built by hand must get
 * its own delimiters; and a failure from the output stream must reach the caller unchanged.
 * StringOutput keeps everything written in memory and refuses any write that would pass its byte
 * limit, which is how the failure case is produced.
 */
#include "support/xml/xml_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/xml/xml_reader.h"
#include "testing/split_stream.h"

namespace korvane::xml {
namespace {

class StringOutput : public OutputStream {
 public:
  // A write that would take the total past limit_ is refused whole, with none of its bytes
  // appended, so bytes_ holds only the writes that succeeded.
  IoStatus write_all(std::string_view bytes) override {
    if (bytes_.size() + bytes.size() > limit_) return IoError::other("output byte limit exceeded");
    bytes_.append(bytes);
    return {};
  }
  std::string bytes_;
  std::size_t limit_ = SIZE_MAX;
};

// Reads text from a stream split into pieces and writes every event back.
std::string copy_through(std::string_view text, std::size_t piece, ReaderOptions options) {
  testing::SplitStream stream(text, piece);
  Reader reader(stream, options);
  StringOutput output;
  Writer writer(output);
  for (;;) {
    auto event = reader.next();
    EXPECT_TRUE(event.ok()) << event.error().text;
    if (!event.ok()) return {};
    EXPECT_TRUE(writer.write(*event).ok());
    if (event->kind() == EventKind::EndOfInput) return output.bytes_;
  }
}

TEST(XmlWriter, WritesEventsBackByteForByte) {
  const std::string odd_inputs[] = {
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet>\r\n</worksheet>",
      "<!doctype  html\t[<!ENTITY a \"]>\">]>\n<a/>",
      "<a  x = '1'\n\ty=\"&lt;>\"  ><b/><c\t/><d></d\r\n></a>",
      "<r><!----><!-- - --><![CDATA[]]><![CDATA[a]]b]]]]><?pi?><?pi x ?></r>",
      "<r>&amp;&#10;&#x1F600;&custom;text&lt;</r>",
      "  leading text <x/> trailing\n",
      std::string("<r>") + std::string(10000, 'x') + "<big a='" + std::string(9000, 'y') + "'/></r>",
      "",
  };
  for (const std::string& text : odd_inputs) {
    // Pieces of 1 and 7 bytes make markup, references and the byte order mark straddle reads,
    // while 8192 holds most inputs whole. The 10000- and 9000-byte runs are longer than the
    // writer's 4096-byte copy limit.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{8192}}) {
      EXPECT_EQ(copy_through(text, piece, ReaderOptions::worksheet()), text) << text.substr(0, 40);
    }
  }
}

TEST(XmlWriter, WritesEachKindInItsMarkup) {
  std::string out;
  append_event(out, Event(EventKind::StartTag, "a x='1'"));
  append_event(out, Event(EventKind::EmptyTag, "b"));
  append_event(out, Event(EventKind::Text, "t&amp;"));
  append_event(out, Event(EventKind::Reference, "lt"));
  append_event(out, Event(EventKind::CData, "<c>"));
  append_event(out, Event(EventKind::Comment, " n "));
  append_event(out, Event(EventKind::ProcessingInstruction, "pi d"));
  append_event(out, Event(EventKind::Declaration, "xml version='1.0'"));
  append_event(out, Event(EventKind::DocType, "DOCTYPE d"));
  append_event(out, Event(EventKind::EndTag, "a"));
  // Event() must add nothing: the expected string ends with the end tag's markup.
  append_event(out, Event());
  EXPECT_EQ(out, "<a x='1'><b/>t&amp;&lt;<![CDATA[<c>]]><!-- n --><?pi d?><?xml version='1.0'?><!DOCTYPE d></a>");
}

TEST(XmlWriter, PassesOnTheOutputsFailure) {
  StringOutput output;
  output.limit_ = 5;
  Writer writer(output);
  // The empty tag "ab" is written as "<ab/>", exactly 5 bytes, so it fits the limit and the
  // one-byte text after it is refused.
  EXPECT_TRUE(writer.write(OwnedEvent(EventKind::EmptyTag, "ab")).ok());
  auto failed = writer.write(Event(EventKind::Text, "x"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text, "output byte limit exceeded");
}

}  // namespace
}  // namespace korvane::xml
