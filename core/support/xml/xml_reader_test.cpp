/*
 * Tests the reader. Each event read from memory is checked against a stream split at every piece
 * size, and the tests also cover every error text, the event and namespace caps, the byte-order
 * mark, names and positions, next_if_same and owned events. read_all turns a reader into a
 * Transcript of raw events, positions, the bytes written back and the first error. Along the way
 * it checks each event's event_bytes() against what append_event writes for it. Because Transcript
 * compares with a defaulted ==, two readers agree only if every field matches, the error included.
 */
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
  // The EndOfInput event is never listed here, so a clean read has one position more than it has
  // events.
  std::vector<std::string> events;
  std::vector<std::uint64_t> positions;  // the reader's position after each
  std::string written;                   // the events written back
  // Compared whole, so a slice and a stream must agree on the error's kind as well as its text.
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
    // Marks where this event's bytes start in `written`, so the write-back of this one event can
    // be compared with event_bytes().
    const std::size_t before = transcript.written.size();
    append_event(transcript.written, *event);
    // An event's input bytes are what writing it back gives.
    EXPECT_EQ(reader.event_bytes(), std::string_view(transcript.written).substr(before));
    // Recorded before the EndOfInput check, so the final position, which is the whole input length
    // on a clean read, is compared too.
    transcript.positions.push_back(reader.position());
    if (event->kind() == EventKind::EndOfInput) return transcript;
    transcript.events.push_back(std::string(kind_name(event->kind())) + ":" + std::string(event->raw()));
  }
}

// The reader borrows `text`, and read_all finishes before it returns.
Transcript read_slice(std::string_view text, ReaderOptions options = {}) {
  Reader reader(text, options);
  return read_all(reader);
}

Transcript read_stream(std::string_view text, std::size_t piece, ReaderOptions options = {}) {
  testing::SplitStream stream(text, piece);
  Reader reader(stream, options);
  return read_all(reader);
}

// Raw text leaves out each kind's delimiters. "<!-- c -->" gives " c ", "&lt;" gives "lt", and
// "</r >" gives "r " with its space kept. Writing the events back still gives the input byte for
// byte, the "\r\n" text included.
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

// Some of these texts are truncated or ill-formed, so the splits must also agree on where the
// events stop and on the error. Each text is read with three option sets and in pieces from one
// byte up to the whole text, the last being a single piece.
TEST(XmlReader, StreamAgreesWithSliceForEverySplit) {
  const std::string_view texts[] = {
      "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE x [<!ENTITY a '>'>]><a xmlns:p='u'><p:b c=\"1>\"/>x&amp;y"
      "<!--z--><![CDATA[q]]]]><?p i?></a >",
      "\xEF\xBB",
      "text only",
      "<a><b></a><!-- x -- y -->",
      "<r><c r='A1'><v>1</v></c>&#x1F600;</r>&unclosed",
      "<r a='1' b=\"2",
      "<?xml version='1.0'",
      "<![CDATA[ ]] ]>",
      "<!DOCTYPE [[]]",
      "<!-- -- >",
  };
  for (const std::string_view text : texts) {
    for (const ReaderOptions options : {ReaderOptions{}, ReaderOptions::worksheet(), ReaderOptions::metadata()}) {
      const Transcript expected = read_slice(text, options);
      for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        EXPECT_EQ(read_stream(text, piece, options), expected) << text << " in pieces of " << piece;
      }
    }
  }
}

struct ErrorCase {
  std::string_view input;
  std::string_view text;
};

// Every error text of the reader, from a slice and from a stream read a byte
// at a time.
TEST(XmlReader, ErrorTexts) {
  // Each input stops at the first failure, and that failure must carry the given text. Many of
  // them end partway through a construct, so they also test the end-of-input paths.
  const ErrorCase cases[] = {
      {"<!x>", "syntax error: unknown or missed symbol in markup"},
      {"<r><!", "syntax error: unknown or missed symbol in markup"},
      {"<!-x-->", "syntax error: unknown or missed symbol in markup"},
      {"<>", "syntax error: unknown or missed symbol in markup"},
      {"< r a='1'>", "syntax error: unknown or missed symbol in markup"},
      {"<r><\n\tb='x'/></r>", "syntax error: unknown or missed symbol in markup"},
      {"<=\"a\" x='1'/>", "syntax error: unknown or missed symbol in markup"},
      {"<r'x'/>", "syntax error: unknown or missed symbol in markup"},
      // Bytes that never stand in a name, and characters that cannot start one.
      {"<a/ >", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<a/b/>", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<a<b>", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<a&b;/>", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<1a/>", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<-a/>", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<\xC2\xB7" "a/>", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<a\xC3\x97" "b/>", "syntax error: a tag's name holds a character that XML names cannot"},  // U+00D7
      {"<a\xE3\x80\x80/>", "syntax error: a tag's name holds a character that XML names cannot"},  // U+3000
      {"<a\xC0\xA1/>", "syntax error: a tag's name holds a character that XML names cannot"},  // not UTF-8
      {"<a\xE9/>", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<a></a\">", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<a></>", "syntax error: a tag's name holds a character that XML names cannot"},
      {"<?pi data", "syntax error: processing instruction not closed: `?>` not found before end of input"},
      {"<?xml-stylesheet a?", "syntax error: processing instruction not closed: `?>` not found before end of input"},
      {"<?>", "syntax error: processing instruction not closed: `?>` not found before end of input"},
      {"<?xml version='1.0'", "syntax error: XML declaration not closed: `?>` not found before end of input"},
      {"<?xml", "syntax error: XML declaration not closed: `?>` not found before end of input"},
      {"<!-- open", "syntax error: comment not closed: `-->` not found before end of input"},
      {"<!-->", "syntax error: comment not closed: `-->` not found before end of input"},
      {"<!-", "syntax error: comment not closed: `-->` not found before end of input"},
      {"<!DOCTYPE r [ <!ELEMENT r ANY> >", "syntax error: DOCTYPE not closed: `>` not found before end of input"},
      {"<!doc", "syntax error: DOCTYPE not closed: `>` not found before end of input"},
      {"<![CDATA[x]]", "syntax error: CDATA not closed: `]]>` not found before end of input"},
      {"<![CD", "syntax error: CDATA not closed: `]]>` not found before end of input"},
      {"<", "syntax error: tag not closed: `>` not found before end of input"},
      {"<r a='1'", "syntax error: tag not closed: `>` not found before end of input"},
      {"<r></r", "syntax error: tag not closed: `>` not found before end of input"},
      {"<r a='>", "syntax error: attribute value not closed: `'` not found before end of input"},
      {"<r a=\"1>", "syntax error: attribute value not closed: `\"` not found before end of input"},
      {"<a><b></a>", "ill-formed document: expected `</b>`, but `</a>` was found"},
      {"<a></a ></b>", "ill-formed document: close tag `</b>` does not match any open tag"},
      {"</a\t>", "ill-formed document: close tag `</a>` does not match any open tag"},
      {"<r><!-- a -- b --></r>", "ill-formed document: forbidden string `--` was found in a comment"},
      {"<r><!-- a ---></r>", "ill-formed document: forbidden string `--` was found in a comment"},
      {"<r>&amp", "ill-formed document: entity or character reference not closed: `;` not found before end of input"},
      {"<r>a & b</r>", "ill-formed document: entity or character reference not closed: `;` not found before end of input"},
      {"<r>&a&b;</r>", "ill-formed document: entity or character reference not closed: `;` not found before end of input"},
      {"<!DOCTYPE>", "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type"},
      {"<!doctype \r\n>", "ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type"},
  };
  for (const ErrorCase& c : cases) {
    const Transcript slice = read_slice(c.input);
    ASSERT_TRUE(slice.error) << c.input;
    EXPECT_EQ(slice.error->text, c.text) << c.input;
    // Reading a byte at a time must give the same transcript as the slice, the events before the
    // error included.
    EXPECT_EQ(read_stream(c.input, 1), slice) << c.input;
  }
}

TEST(XmlReader, NamespaceErrorTexts) {
  // At `<s`, 100 prefixes from r and 28 from s make 128 bindings in scope. over_limit adds a
  // default namespace as the 129th, which must fail. at_limit stops at 128, which must read.
  std::string many = "<r";
  for (int i = 0; i < 100; ++i) many += " xmlns:a" + std::to_string(i) + "='u'";
  many += "><s";
  for (int i = 0; i < 28; ++i) many += " xmlns:b" + std::to_string(i) + "='u'";
  const std::string at_limit = many + "/></r>";
  const std::string over_limit = many + " xmlns='v'/></r>";
  const ErrorCase cases[] = {
      {"<r xmlns:xml='urn:x'/>", "the namespace prefix 'xml' cannot be bound to 'urn:x'"},
      {"<r xmlns:xmlns='http://www.w3.org/2000/xmlns/'/>",
       "the namespace prefix 'xmlns' cannot be bound to 'http://www.w3.org/2000/xmlns/'"},
      {"<r xmlns:p='http://www.w3.org/XML/1998/namespace'/>",
       "the namespace prefix 'p' cannot be bound to 'http://www.w3.org/XML/1998/namespace'"},
      {"<r xmlns:q=\"http://www.w3.org/2000/xmlns/\"/>",
       "the namespace prefix 'q' cannot be bound to 'http://www.w3.org/2000/xmlns/'"},
      {over_limit, "too many namespace bindings in scope (more than 128)"},
  };
  for (const ErrorCase& c : cases) {
    const Transcript slice = read_slice(c.input, ReaderOptions::metadata());
    ASSERT_TRUE(slice.error) << c.input;
    EXPECT_EQ(slice.error->text, c.text) << c.input;
    EXPECT_EQ(slice.error->kind, XmlError::Kind::Namespace);
  }
  EXPECT_FALSE(read_slice(at_limit, ReaderOptions::metadata()).error);
  // Bindings leave scope with their element: 128 again after a sibling ends.
  EXPECT_FALSE(read_slice("<x><a xmlns:z='u'/>" + at_limit + "</x>",
                          ReaderOptions::metadata())
                   .error);
}

TEST(XmlReader, StreamFailureIsReportedWithItsText) {
  const std::string text = "<r a='1'>some text</r>";
  // The stream is made to fail at every offset in turn. Each time, the reader must report the
  // stream's own text behind "I/O error: ", with kind Io. Failing at offset 0 means not one byte
  // arrives.
  for (std::size_t offset = 0; offset < text.size(); ++offset) {
    testing::SplitStream stream(text, 3);
    stream.fail_at(offset, "Invalid checksum in xl/worksheets/sheet1.xml");
    Reader reader(stream);
    const Transcript t = read_all(reader);
    ASSERT_TRUE(t.error) << offset;
    EXPECT_EQ(t.error->text, "I/O error: Invalid checksum in xl/worksheets/sheet1.xml");
    EXPECT_EQ(t.error->kind, XmlError::Kind::Io);
  }
}

TEST(XmlReader, EventsLongerThanTheCapFailInStreamMode) {
  // 3 * 8192 = 24576 bytes. Each case makes an event of exactly n bytes. The text of n bytes runs
  // up to the '<' of "</r>". The tag is 6 + (n - 9) + 3 = n bytes from '<' to '>'. The comment is
  // 4 + (n - 7) + 3 = n bytes.
  constexpr std::size_t kCap = 3 * Reader::kStreamChunk;
  const auto cases = [](std::size_t n) {
    return std::vector<std::string>{
        "<r>" + std::string(n, 't') + "</r>",
        "<r a=\"" + std::string(n - 9, 'v') + "\"/>",  // n bytes from '<' to '>'
        "<r><!--" + std::string(n - 7, 'c') + "--></r>",
    };
  };
  ReaderOptions options;
  options.max_event_bytes = kCap;
  // The pieces are smaller than, equal to and far larger than a refill chunk, so that the result
  // does not depend on how the stream splits the input.
  for (const std::size_t piece : {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
    for (const std::string& text : cases(kCap)) {
      const Transcript t = read_stream(text, piece, options);
      EXPECT_FALSE(t.error) << piece << " " << t.error->text;
    }
    for (const std::string& text : cases(kCap + 1)) {
      const Transcript t = read_stream(text, piece, options);
      ASSERT_TRUE(t.error) << piece << " " << text.substr(0, 12);
      EXPECT_EQ(t.error->kind, XmlError::Kind::TooLarge);
      EXPECT_EQ(t.error->text, "event too large: more than the reader may hold for one event");
      // With default options the same over-long input reads cleanly, so the failure above comes
      // from the cap alone.
      EXPECT_EQ(read_stream(text, piece).error, std::nullopt);  // no cap by default
    }
  }
  // Text in memory is already held whole: the cap does not apply.
  EXPECT_FALSE(read_slice(cases(kCap + 1)[0], options).error);
}

TEST(XmlReader, ErrorsAreSticky) {
  // "<a>" reads, "</b>" fails as a mismatch, and the third call must return that same error rather
  // than reading "<c/>".
  Reader reader("<a></b><c/>");
  ASSERT_TRUE(reader.next().ok());
  const auto first = reader.next();
  ASSERT_FALSE(first.ok());
  const auto again = reader.next();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), first.error());
}

TEST(XmlReader, WorksheetSettingsLeaveEndNamesAndCommentsUnchecked) {
  // worksheet() skips both the end-name check and the comment check. So "</a>" may close b, and
  // "--" may stand in a comment, and the text is still written back whole.
  const std::string text = "<a><b></a><!-- x -- y --></b>";
  const Transcript t = read_slice(text, ReaderOptions::worksheet());
  EXPECT_FALSE(t.error);
  EXPECT_EQ(t.written, text);
  // A close tag with nothing open is still refused.
  EXPECT_EQ(read_slice("<a></a></a>", ReaderOptions::worksheet()).error->text,
            "ill-formed document: close tag `</a>` does not match any open tag");
}

TEST(XmlReader, ByteOrderMarkIsSkippedOrKept) {
  const std::string text = "\xEF\xBB\xBF<r/>";
  // With default options the mark is skipped, so the first event is the empty tag. The position
  // still counts the mark's 3 bytes, making it 7, the text's full length.
  Reader skipping(text);
  auto first = skipping.next();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->kind(), EventKind::EmptyTag);
  EXPECT_EQ(skipping.position(), text.size());

  // worksheet() keeps the mark as a text event of its own, so writing the events back gives the
  // input again.
  const Transcript kept = read_slice(text, ReaderOptions::worksheet());
  EXPECT_EQ(kept.events.front(), "text:\xEF\xBB\xBF");
  EXPECT_EQ(kept.written, text);
  // Only at the very start.
  EXPECT_EQ(read_slice("<r/>\xEF\xBB\xBF").events.back(), "text:\xEF\xBB\xBF");
}

TEST(XmlReader, DeclarationNeedsTargetExactlyXml) {
  // Only the target "xml", followed by '?' or white space such as a tab, makes a declaration.
  // "XML" in capitals, "xml-model" and "xmlx" are processing instructions.
  const Transcript t = read_slice("<?xml?><?xml\tversion='1'?><?XML x?><?xml-model x?><?xmlx?>");
  const std::vector<std::string> expected = {"declaration:xml", "declaration:xml\tversion='1'",
                                             "processing instruction:XML x", "processing instruction:xml-model x",
                                             "processing instruction:xmlx"};
  EXPECT_EQ(t.events, expected);
}

TEST(XmlReader, NamesAndPositions) {
  // "<a:b x='1'>" is 11 bytes, the newline text 1, "</a:b \t>" 8, "<c/>" 4, "<?pi  d?>" 9 and
  // "&amp;" 5. That gives positions 11, 12, 20, 24, 33 and 38. A text has an empty name, and
  // EndOfInput leaves the position at 38.
  Reader reader("<a:b x='1'>\n</a:b \t><c/><?pi  d?>&amp;");
  const std::vector<std::pair<std::string_view, std::uint64_t>> expected = {
      {"a:b", 11}, {"", 12}, {"a:b", 20}, {"c", 24}, {"pi", 33}, {"amp", 38}, {"", 38}};
  for (const auto& [name, position] : expected) {
    auto event = reader.next();
    ASSERT_TRUE(event.ok());
    EXPECT_EQ(event->name(), name);
    EXPECT_EQ(reader.position(), position);
  }
  EXPECT_EQ(reader.next()->kind(), EventKind::EndOfInput);
}

// A start tag's name runs to the first white space, or to the end of its
// raw text; however a stream splits the tag.
TEST(XmlReader, StartTagNames) {
  // Every tag is read in every piece size, so wherever a split falls inside a name, including
  // inside a multi-byte character, the name found is the same.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<a/>", "a"},          {"<a />", "a"},         {"<x:row r=\"1\">", "x:row"}, {"<c\nr='>'/>", "c"},
      {"<ab\tc='1'>", "ab"}, {"<worksheet>", "worksheet"}, {"<_a-1.b/>", "_a-1.b"},
      // Letters of other scripts, a middle dot and a combining accent after the first.
      {"<\xC3\xA9t\xC3\xA9\xC2\xB7x/>", "\xC3\xA9t\xC3\xA9\xC2\xB7x"}, {"<\xE8\xA1\xA8>", "\xE8\xA1\xA8"},
      {"<e\xCC\x81/>", "e\xCC\x81"},
  };
  for (const auto& [tag, name] : cases) {
    for (std::size_t piece = 1; piece <= tag.size(); ++piece) {
      testing::SplitStream stream(tag, piece);
      Reader reader(stream);
      auto event = reader.next();
      ASSERT_TRUE(event.ok()) << tag;
      EXPECT_EQ(event->name(), name) << tag << " in pieces of " << piece;
    }
  }
}

// A reader over `candidate` that is offered the events of a reader over
// `guide` one for one, taking each with next_if_same where it can: "+" for
// an event taken so, "-" for one next() read. What it reads must be what
// next() alone reads.
std::string match_against(std::string_view guide_text, std::string_view candidate, ReaderOptions options) {
  // The guide reads `guide_text` in memory, and its events are offered to the matcher. When the
  // two texts differ, the readers can fall out of step, and the plain reads then carry the matcher
  // on.
  Reader guide(guide_text, options);
  Reader matcher(candidate, options);
  Transcript transcript;
  std::string taken;
  for (;;) {
    const auto offered = guide.next();
    // An offer is made only when the guide's read succeeded. Its event_bytes() is the byte string
    // that next_if_same must find at the matcher's position.
    const bool same = offered.ok() && matcher.next_if_same(*offered, guide.event_bytes());
    taken += same ? '+' : '-';
    std::optional<Event> event;
    if (same) {
      event = *offered;
    } else {
      auto read = matcher.next();
      if (!read.ok()) {
        transcript.error = read.error();
        break;
      }
      event = *read;
    }
    append_event(transcript.written, *event);
    transcript.positions.push_back(matcher.position());
    if (event->kind() == EventKind::EndOfInput) break;
    transcript.events.push_back(std::string(kind_name(event->kind())) + ":" + std::string(event->raw()));
  }
  // Whatever was taken and whatever was read, the matcher's transcript must equal a plain read of
  // the candidate.
  EXPECT_EQ(transcript, read_slice(candidate, options)) << guide_text << " against " << candidate;
  return taken;
}

TEST(XmlReader, NextIfSameTakesOnlyWhatNextWouldRead) {
  struct Case {
    std::string_view guide;
    std::string_view candidate;
    std::string_view taken;
  };
  // In "<a>ab</a>" against "<a>ab&amp;</a>" the matcher takes "ab", because that text ends at '&'.
  // It then reads "&amp;" against the offered "</a>". Next it reads "</a>" against the offered
  // end, and finally EndOfInput, which the guide offers again. That makes five marks, "-+---".
  const Case cases[] = {
      // The first event is always left to next(), as is the end.
      {"<a><b x='1'/>t</a>", "<a><b x='1'/>t</a>", "-+++-"},
      {"<a>ab</a>", "<a>abc</a>", "--+-"},        // the text would run on
      {"<a>ab</a>", "<a>ab&amp;</a>", "-+---"},    // it ends where a reference starts
      {"<a><b x='1'/></a>", "<a><b x='2'/></a>", "--+-"},
      {"<a><b></b></a>", "<a><c></b></a>", "--++-"},  // end names unchecked here
      {"<a><!--c--></a>", "<a><!--c--></a>", "--+-"},  // only tags and texts are taken
      {"<a>x</a>", "<a>x", "---"},                // no byte after the text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(match_against(c.guide, c.candidate, ReaderOptions::worksheet()), c.taken) << c.candidate;
  }
  ReaderOptions paired = ReaderOptions::worksheet();
  // With end names checked and at most two elements open, a tag that next_if_same takes must still
  // pass both checks as next() would.
  paired.check_end_names = true;
  paired.max_depth = 2;
  // The empty tag c does not raise the depth past 2, so every event but the first and the end is
  // taken.
  EXPECT_EQ(match_against("<a><b><c/></b></a>", "<a><b><c/></b></a>", paired), "-++++-");
  EXPECT_EQ(match_against("<a><b><c>", "<a><b><c>", paired), "-+-");  // the third is one too deep
  // The candidate's first event is <b>. So "</a>" fails as a mismatch under next(), and the walk
  // stops with that error, which read_slice must give too.
  EXPECT_EQ(match_against("<a><b></b></a>", "<b><b></b></a>", paired), "-++-");
}

TEST(XmlReader, DepthCountsOpenElements) {
  Reader reader("<a><b/><c>", ReaderOptions::worksheet());
  std::vector<std::size_t> depths;
  while (reader.next()->kind() != EventKind::EndOfInput) depths.push_back(reader.depth());
  EXPECT_EQ(depths, (std::vector<std::size_t>{1, 1, 2}));
}

TEST(XmlReader, ResolvesPrefixesInScope) {
  Reader reader(
      "<r xmlns='urn:d' xmlns:p='urn:p'><p:a p:x='1' y='2'/><b xmlns='' xmlns:p=''><p:c/></b><q:d/></r>",
      ReaderOptions::metadata());
  auto next_tag = [&] {
    auto event = reader.next();
    EXPECT_TRUE(event.ok());
    return *event;
  };
  auto expect = [](ResolvedName name, PrefixState state, std::string_view uri, std::string_view local) {
    EXPECT_EQ(name.state, state);
    EXPECT_EQ(name.namespace_uri, uri);
    EXPECT_EQ(name.local_name, local);
  };
  // The default namespace urn:d applies to the element r.
  expect(reader.resolve_element(next_tag().name()), PrefixState::Bound, "urn:d", "r");
  expect(reader.resolve_element(next_tag().name()), PrefixState::Bound, "urn:p", "a");
  expect(reader.resolve_attribute("p:x"), PrefixState::Bound, "urn:p", "x");
  // An attribute without a prefix does not take the default namespace, so it is Unbound. The
  // prefix xml is bound without any declaration.
  expect(reader.resolve_attribute("y"), PrefixState::Unbound, "", "y");
  expect(reader.resolve_attribute("xml:lang"), PrefixState::Bound, kXmlNamespace, "lang");
  // b's xmlns='' removes the default namespace, and xmlns:p='' removes p, so p:c is Undeclared
  // inside b.
  expect(reader.resolve_element(next_tag().name()), PrefixState::Unbound, "", "b");
  expect(reader.resolve_element(next_tag().name()), PrefixState::Undeclared, "", "c");
  // An end tag resolves in the scope of the element it closes. The scope is dropped only on the
  // next read, which is why r's end tag still sees urn:d.
  expect(reader.resolve_element(next_tag().name()), PrefixState::Unbound, "", "b");  // its end tag
  expect(reader.resolve_element(next_tag().name()), PrefixState::Undeclared, "", "d");
  expect(reader.resolve_element(next_tag().name()), PrefixState::Bound, "urn:d", "r");  // its end tag
  next_tag();
  // After the read past r's end tag, r's scope has gone, so "r" resolves with no default
  // namespace.
  expect(reader.resolve_element("r"), PrefixState::Unbound, "", "r");
}

TEST(XmlReader, OwnedEventsOutliveTheReader) {
  std::vector<OwnedEvent> kept;
  {
    std::string text = "<a x='1'>t</a >";
    // Pieces of 2 bytes make the reader refill often, so the kept events must hold their own
    // copies of the bytes once the stream, the reader and the text are gone.
    testing::SplitStream stream(text, 2);
    Reader reader(stream);
    for (auto event = reader.next(); event->kind() != EventKind::EndOfInput; event = reader.next()) {
      kept.emplace_back(*event);
    }
  }
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], OwnedEvent(EventKind::StartTag, "a x='1'"));
  EXPECT_EQ(kept[0].name(), "a");
  EXPECT_EQ(kept[2].raw(), "a ");
  EXPECT_EQ(kept[2].name(), "a");
  // kept[1] is the text "t". An owned event of another kind with the same raw text must compare
  // unequal to it.
  EXPECT_NE(kept[1], OwnedEvent(EventKind::Comment, "t"));
}

}  // namespace
}  // namespace korvane::xml
