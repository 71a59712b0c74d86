/*
 * Drives read_metadata_xml with small explicit budgets and compares each displayed error text
 * exactly, so both the wording of messages and the order in which checks run are pinned down.
 * Table tests cover accepted and refused documents. Other tests take each budget to its boundary,
 * follow elements through namespaces and nesting, stop on handler errors and cancellation, and
 * check the lookup helpers and the budgets made from default limits.
 */
#include "opc/metadata_xml.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::opc {
namespace {

// An empty part name makes character refusals say "metadata XML". The defaults are roomy enough
// that only the limit a test chooses binds.
XmlBudget small_budget(std::uint64_t bytes = 1000, std::uint64_t events = 1000, std::uint64_t depth = 64) {
  return XmlBudget{"metadata", bytes, events, depth, {}};
}

// Each call gets a fresh default FunctionProgress, which keeps reading, and a handler that accepts
// every element.
Status read(std::string_view bytes, const XmlBudget& budget = small_budget(),
            const ElementHandler& handler = [](const XmlElement&) { return Status(); }) {
  FunctionProgress progress;
  return read_metadata_xml(bytes, budget, progress, handler);
}

// "(ok)" stands for success, so either outcome compares as a string in one EXPECT_EQ and a failure
// prints its message.
std::string message(const Status& status) { return status.ok() ? "(ok)" : status.error().display(); }

TEST(MetadataXmlTest, AcceptsPlainMetadata) {
  // Each entry is a whole document that must pass. The set includes an optional byte-order mark,
  // declarations in either quote style and any case of UTF-8, comments and processing instructions
  // around the root, references, CDATA, and same-named attributes that differ in namespace.
  const char* const cases[] = {
      "<a/>",
      "<a></a>",
      "\xEF\xBB\xBF<a/>",  // byte-order mark
      R"(<?xml version="1.0"?><a/>)",
      (R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
       "\r\n<a/>"),  // one case in two pieces
      R"(<?xml version="1.0" encoding="utf-8"?><a/>)",
      R"(<?xml version='1.0' encoding='Utf-8'?><a/>)",
      R"(<!-- first --><?xml version="1.0"?><a/>)",
      " \t\n<?pi x?><!--c--><a/> \n<!--after--><?pi?>\n",
      "\xC2\xA0\xE3\x80\x80<a/>\xE2\x80\xA8",  // Unicode spaces outside the root
      "<a>text &amp; &lt;&#x41;&#65; <![CDATA[<x>]]><?pi?><!-- --></a>",
      R"(<a xmlns="urn:a" xmlns:b="urn:b"><b:c b:x="1" x="2"/></a>)",
      R"(<a r:id="1" x:id="2" xmlns:r="urn:r" xmlns:x="urn:x"/>)",
      R"(<a x="1" b:x="2" xmlns:b="urn:b"/>)",
      R"(<a xml:space="preserve"/>)",
      // Every character XML allows, raw and by reference: DEL and C1 too.
      "<a x=\"\t\x7F\xC2\x85\xEF\xBF\xBD\xF4\x8F\xBF\xBF\">\t\r\n\x7F\xC2\x9F\xED\x9F\xBF\xEE\x80\x80</a>",
      "<a x=\"&#9;&#10;&#13;&#x7F;&#x85;\">&#9;&#xA;&#xD;&#x20;&#xFFFD;&#x10000;&#x10FFFF;</a>",
  };
  // Streaming `bytes` names the failing case in the test output.
  for (const char* bytes : cases) EXPECT_EQ(message(read(bytes)), "(ok)") << bytes;
}

TEST(MetadataXmlTest, RefusesWhatIsNotPlainMetadata) {
  // Expected texts are exact, so any change of wording shows here. UTF-16 with a byte-order mark
  // fails the UTF-8 test before the NUL test; without the mark its bytes are valid UTF-8, and the
  // NUL test catches them.
  const std::pair<std::string, const char*> cases[] = {
      {std::string("<a>\xFF</a>"), "unsupported input: metadata XML must be UTF-8"},
      {std::string("\xFF\xFE<\0a\0/\0>\0", 10), "unsupported input: metadata XML must be UTF-8"},
      {std::string("<\0a\0/\0>\0", 8), "unsupported input: NUL/UTF-16 metadata XML"},
      {std::string("<a>\0</a>", 8), "unsupported input: NUL/UTF-16 metadata XML"},
      {"", "invalid package: missing or incomplete XML root"},
      {" \n", "invalid package: missing or incomplete XML root"},
      {R"(<?xml version="1.0"?>)", "invalid package: missing or incomplete XML root"},
      {"<a><b/>", "invalid package: missing or incomplete XML root"},
      {"<a/><b/>", "invalid package: multiple XML roots"},
      {"<a/>x", "invalid package: text outside XML root"},
      {"x<a/>", "invalid package: text outside XML root"},
      {"<a/><![CDATA[ ]]>", "invalid package: CDATA outside XML root"},
      {"&amp;<a/>", "invalid package: entity outside XML root"},
      {"<a/>&#32;", "invalid package: entity outside XML root"},
      {"<a>&nbsp;</a>", "invalid package: XML entity: at 1..5: unrecognized entity `nbsp`"},
      {"<a>&#0;</a>", "invalid package: XML entity: invalid character reference: 0x0 character is not permitted in XML"},
      // Characters XML does not allow: C0 but tab, line feed and carriage
      // return, U+FFFE and U+FFFF, wherever they stand, raw or referred to.
      {"<a x=\"\x1B[2J\"/>", "invalid package: metadata XML holds U+001B, which XML does not allow"},
      {"<a>\x01</a>", "invalid package: metadata XML holds U+0001, which XML does not allow"},
      {"<a><!--\x1F--></a>", "invalid package: metadata XML holds U+001F, which XML does not allow"},
      {"<?pi \x0B?><a/>", "invalid package: metadata XML holds U+000B, which XML does not allow"},
      {"<a>\x0C</a>\x0C", "invalid package: metadata XML holds U+000C, which XML does not allow"},
      {"<a>\xEF\xBF\xBE</a>", "invalid package: metadata XML holds U+FFFE, which XML does not allow"},
      {"<a x=\"\xEF\xBF\xBF\"/>", "invalid package: metadata XML holds U+FFFF, which XML does not allow"},
      {"<a>&#27;</a>", "invalid package: metadata XML holds U+001B, which XML does not allow"},
      {"<a x=\"&#x1b;\"/>", "invalid package: metadata XML holds U+001B, which XML does not allow"},
      {"<a x=\"ok&#x8;\"/>", "invalid package: metadata XML holds U+0008, which XML does not allow"},
      {"<a>&#xFFFE;</a>", "invalid package: metadata XML holds U+FFFE, which XML does not allow"},
      {"<a x=\"&#65535;\"/>", "invalid package: metadata XML holds U+FFFF, which XML does not allow"},
      {"<a>&#xD800;</a>", "invalid package: XML entity: invalid character reference: `55296` is not a valid codepoint"},
      {"<a/><?xml version=\"1.0\"?>", "invalid package: misplaced XML declaration"},
      {"<a><?xml version=\"1.0\"?></a>", "invalid package: misplaced XML declaration"},
      {R"(<?xml version="1.0"?><?xml version="1.0"?><a/>)", "invalid package: misplaced XML declaration"},
      {R"(<?xml version="1.1"?><a/>)", "unsupported input: XML version other than 1.0"},
      {R"(<?xml version="1.0 "?><a/>)", "unsupported input: XML version other than 1.0"},
      {R"(<?xml encoding="UTF-8"?><a/>)",
       "invalid package: ill-formed document: an XML declaration must start with `version` attribute, but in "
       "starts with `encoding`"},
      {"<?xml ?><a/>", "invalid package: ill-formed document: an XML declaration does not contain `version` attribute"},
      {R"(<?xml version="1.0" encoding="ISO-8859-1"?><a/>)", "unsupported input: metadata encoding other than UTF-8"},
      {R"(<?xml version="1.0" encoding="UTF8"?><a/>)", "unsupported input: metadata encoding other than UTF-8"},
      {R"(<?xml version="1.0" encoding=UTF-8?><a/>)",
       "invalid package: position 27: attribute value must be enclosed in `\"` or `'`"},
      {"<!DOCTYPE a><a/>", "unsupported input: DTD in metadata XML"},
      {"<a><!DOCTYPE a></a>", "unsupported input: DTD in metadata XML"},
      {"<x:a/>", "invalid package: undeclared XML namespace prefix"},
      {R"(<a x:b="1"/>)", "invalid package: undeclared XML namespace prefix"},
      {R"(<a r:id="1" x:id="2" xmlns:r="urn:same" xmlns:x="urn:same"/>)",
       "invalid package: duplicate expanded XML attribute"},
      {R"(<a x="1" x="2"/>)", "invalid package: XML attribute: position 8: duplicated attribute, previous declaration at position 2"},
      {R"(<a x="1"y="2"/>)", "(ok)"},
      {R"(<a x=1/>)", "invalid package: XML attribute: position 4: attribute value must be enclosed in `\"` or `'`"},
      {R"(<a x="&bad;"/>)", "invalid package: XML attribute value: at 1..4: unrecognized entity `bad`"},
      {"<a></b>", "invalid package: metadata XML: ill-formed document: expected `</a>`, but `</b>` was found"},
      {"</a>", "invalid package: metadata XML: ill-formed document: close tag `</a>` does not match any open tag"},
      {"<a><!-- -- --></a>", "invalid package: metadata XML: ill-formed document: forbidden string `--` was found in a comment"},
      {"<a>&amp</a>",
       "invalid package: metadata XML: ill-formed document: entity or character reference not closed: `;` not found "
       "before end of input"},
      {"<a", "invalid package: metadata XML: syntax error: tag not closed: `>` not found before end of input"},
      {R"(<a xmlns:xml="urn:x"/>)", "invalid package: metadata XML: the namespace prefix 'xml' cannot be bound to 'urn:x'"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(message(read(bytes)), expected) << bytes;
}

TEST(MetadataXmlTest, AForbiddenCharacterNamesThePartItIsIn) {
  // A workbook budget with a part name: raw and referenced forbidden characters both name
  // "xl/Book.xml" instead of the label.
  const XmlBudget workbook{"workbook", 1000, 1000, 64, "xl/Book.xml"};
  EXPECT_EQ(message(read("<workbook name=\"\x1B\"/>", workbook)),
            "invalid package: xl/Book.xml holds U+001B, which XML does not allow");
  EXPECT_EQ(message(read("<workbook>&#x1B;</workbook>", workbook)),
            "invalid package: xl/Book.xml holds U+001B, which XML does not allow");
}

TEST(MetadataXmlTest, ByteBudgetIsTestedFirst) {
  // The limit is inclusive: four bytes pass a limit of four and fail a limit of three.
  EXPECT_EQ(message(read("<a/>", small_budget(4))), "(ok)");
  EXPECT_EQ(message(read("<a/>", small_budget(3))), "resource limit exceeded: metadata XML bytes");
  const std::string part = "<a>\xFF</a>";  // also not UTF-8
  // The same ill-formed part fails the UTF-8 test at its exact size, but one byte less and the
  // byte limit fails first.
  EXPECT_EQ(message(read(part, small_budget(part.size()))), "unsupported input: metadata XML must be UTF-8");
  EXPECT_EQ(message(read(part, small_budget(part.size() - 1))), "resource limit exceeded: metadata XML bytes");
  // The budget's label leads the limit message.
  EXPECT_EQ(message(read(part, XmlBudget{"workbook", part.size() - 1, 10, 10, {}})),
            "resource limit exceeded: workbook XML bytes");
}

TEST(MetadataXmlTest, EventBudgetCountsEndOfInput) {
  // Start, end and end of input.
  EXPECT_EQ(message(read("<a></a>", small_budget(100, 3))), "(ok)");
  // Two events leave no room for the end of input.
  EXPECT_EQ(message(read("<a></a>", small_budget(100, 2))), "resource limit exceeded: metadata XML event count");
  // A zero budget fails before the first pull, even for empty input that would otherwise fail for
  // lack of a root.
  EXPECT_EQ(message(read("", small_budget(100, 0))), "resource limit exceeded: metadata XML event count");
  EXPECT_EQ(message(read("<a/>", XmlBudget{"workbook", 100, 1, 10, {}})), "resource limit exceeded: workbook XML event count");
}

// Every attribute, namespace declarations too, counts as an event: one tag
// with a great many attributes stops at the budget as many tags do.
TEST(MetadataXmlTest, EventBudgetCountsAttributes) {
  const std::string three = R"(<a xmlns:p="urn:p" x="1" p:y="2"></a>)";  // 3 attributes, 3 events
  // Start tag, end tag and end of input add three events to the three attributes, so six is the
  // least budget that passes.
  EXPECT_EQ(message(read(three, small_budget(100, 6))), "(ok)");
  EXPECT_EQ(message(read(three, small_budget(100, 5))), "resource limit exceeded: metadata XML event count");
  std::string many = "<a";
  // 200,000 attributes on one tag: a budget of 100,000 stops partway through the tag.
  for (int i = 0; i < 200'000; ++i) many += " a" + std::to_string(i) + "=\"\"";
  many += "/>";
  EXPECT_EQ(message(read(many, small_budget(many.size(), 100'000))),
            "resource limit exceeded: metadata XML event count");
  // 200,000 attributes, the empty tag and end of input make exactly 200,002 events.
  EXPECT_EQ(message(read(many, small_budget(many.size(), 200'002))), "(ok)");
}

// Wraps `levels` open-close pairs around an innermost element, open or empty, so nested(63, ...)
// makes a chain of 64 elements.
std::string nested(int levels, bool innermost_empty) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<e>";
    close = "</e>" + close;
  }
  return open + (innermost_empty ? "<e/>" : "<e></e>") + close;
}

TEST(MetadataXmlTest, DepthBudgetCountsEmptyElements) {
  const XmlBudget budget = small_budget(100'000, 100'000, 64);
  // A root with 63 levels of descendants: 64 elements open at once.
  EXPECT_EQ(message(read(nested(63, false), budget)), "(ok)");
  EXPECT_EQ(message(read(nested(63, true), budget)), "(ok)");
  // 64 wrapping levels make 65 elements, and the innermost is refused whether empty or not.
  EXPECT_EQ(message(read(nested(64, false), budget)), "resource limit exceeded: metadata XML nesting depth");
  EXPECT_EQ(message(read(nested(64, true), budget)), "resource limit exceeded: metadata XML nesting depth");
  // With depth 1 the root opens, so its empty child already exceeds the limit.
  EXPECT_EQ(message(read(nested(1, true), XmlBudget{"workbook", 100, 100, 1, {}})),
            "resource limit exceeded: workbook XML nesting depth");
}

// Checks of one event run in a fixed order; so do the checks before the
// first event.
TEST(MetadataXmlTest, ReportsTheFirstFailingCheck) {
  // Each case holds two faults, and the expected text is the one checked first. UTF-8 comes before
  // NUL, multiple roots before a prefix, an element prefix before an attribute prefix, a prefix
  // before a value, a value before a duplicate, and version before encoding.
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\xFF\0", 2), "unsupported input: metadata XML must be UTF-8"},
      {"<a/><x:b/>", "invalid package: multiple XML roots"},
      {R"(<x:a y:b="1"/>)", "invalid package: undeclared XML namespace prefix"},
      {R"(<a x="&bad;" x="1"/>)", "invalid package: XML attribute value: at 1..4: unrecognized entity `bad`"},
      {R"(<a y:x="&bad;"/>)", "invalid package: undeclared XML namespace prefix"},
      {R"(<a p:x="&bad;" q:x="1" xmlns:p="urn:p" xmlns:q="urn:p"/>)",
       "invalid package: XML attribute value: at 1..4: unrecognized entity `bad`"},
      {R"(<?xml version="1.1" encoding="latin1"?><a/>)", "unsupported input: XML version other than 1.0"},
      {"<a/><!DOCTYPE a>", "unsupported input: DTD in metadata XML"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(message(read(bytes)), expected) << bytes;
}

TEST(MetadataXmlTest, DeliversElementsWithExpandedNames) {
  struct Seen {
    std::size_t depth;
    std::string ns, local;
    std::vector<std::string> open;
    std::vector<std::pair<std::string, std::string>> attributes;  // "ns|local" -> value
  };
  std::vector<Seen> seen;
  const ElementHandler collect = [&](const XmlElement& element) {
    // Copies are taken because XmlElement's views do not outlive the handler call.
    Seen s{element.depth, std::string(element.ns), std::string(element.local), {}, {}};
    for (const ExpandedName& open : element.open) s.open.push_back(open.ns + "|" + open.local);
    for (const auto& [name, value] : element.attributes) s.attributes.emplace_back(name.ns + "|" + name.local, value);
    seen.push_back(std::move(s));
    return Status();
  };
  // The root sets a default namespace and prefix p, and plain resets the default with xmlns="", so
  // it ends up in the empty namespace.
  const char* part =
      "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"x&#9;y\tz\r\nw\">"
      "<p:child p:b=\"&lt;1&gt;\" b=\"2\"><leaf/></p:child><plain xmlns=\"\"/></root>";
  // ASSERT stops the test before seen is indexed if the read fails or the count differs.
  ASSERT_EQ(message(read(part, small_budget(), collect)), "(ok)");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].depth, 0u);
  EXPECT_EQ(seen[0].ns, "urn:d");
  EXPECT_EQ(seen[0].local, "root");
  // A character reference to a tab stays a tab; written tabs and line ends
  // become spaces. Namespace declarations are not attributes.
  EXPECT_EQ(seen[0].attributes, (std::vector<std::pair<std::string, std::string>>{{"|a", "x\ty z w"}}));
  // The value "&lt;1&gt;" of p:b arrives unescaped as "<1>".
  EXPECT_EQ(seen[1].depth, 1u);
  EXPECT_EQ(seen[1].ns, "urn:p");
  EXPECT_EQ(seen[1].local, "child");
  EXPECT_EQ(seen[1].open, std::vector<std::string>{"urn:d|root"});
  // Ordered by namespace, then local name.
  EXPECT_EQ(seen[1].attributes, (std::vector<std::pair<std::string, std::string>>{{"|b", "2"}, {"urn:p|b", "<1>"}}));
  // leaf takes the default namespace urn:d from the root, even inside p:child.
  EXPECT_EQ(seen[2].depth, 2u);
  EXPECT_EQ(seen[2].ns, "urn:d");
  EXPECT_EQ(seen[2].open, (std::vector<std::string>{"urn:d|root", "urn:p|child"}));
  // plain, a sibling of p:child, is back at depth 1 with only the root open.
  EXPECT_EQ(seen[3].depth, 1u);
  EXPECT_EQ(seen[3].ns, "");
  EXPECT_EQ(seen[3].open, std::vector<std::string>{"urn:d|root"});
}

TEST(MetadataXmlTest, HandlerErrorEndsTheRead) {
  // The handler fails on b, so c is never delivered and there are two calls.
  int calls = 0;
  const Status status = read("<a><b/><c/></a>", small_budget(), [&](const XmlElement& element) {
    ++calls;
    return element.local == "b" ? Status(Error::invalid_package("no b")) : Status();
  });
  EXPECT_EQ(message(status), "invalid package: no b");
  EXPECT_EQ(calls, 2);
}

TEST(MetadataXmlTest, ReportsProgressBeforeEveryEventAndStopsWhenAsked) {
  const std::string part = "<a><b/></a>";
  std::vector<Progress> reports;
  FunctionProgress record([&](const Progress& p) {
    reports.push_back(p);
    return true;
  });
  ASSERT_TRUE(read_metadata_xml(part, small_budget(), record, [](const XmlElement&) { return Status(); }).ok());
  ASSERT_EQ(reports.size(), 4u);  // <a>, <b/>, </a>, end of input
  EXPECT_EQ(reports[0].done, 0u);
  // done is the reader's position: 0 before <a>, 3 after it, and the part's length before the end
  // of input.
  EXPECT_EQ(reports[1].done, 3u);
  EXPECT_EQ(reports[3].done, part.size());
  for (const Progress& p : reports) {
    EXPECT_FALSE(p.part.has_value());
    EXPECT_EQ(p.total, part.size());
    EXPECT_EQ(p.stage, Stage::Reading);
  }

  int elements = 0;
  int answers = 0;
  // The first answer continues and the second stops, so <a> is delivered and the read ends before
  // <b/>.
  FunctionProgress stop_second([&](const Progress&) { return ++answers < 2; });
  const Status status = read_metadata_xml(part, small_budget(), stop_second, [&](const XmlElement&) {
    ++elements;
    return Status();
  });
  // Cancellation comes back displayed as "operation cancelled".
  EXPECT_EQ(message(status), "operation cancelled");
  EXPECT_EQ(elements, 1);
}

TEST(MetadataXmlTest, Lookups) {
  AttributeMap attributes;
  // A hand-built map: a lookup must match both namespace and local name.
  attributes[{"", "Id"}] = "rId1";
  attributes[{"urn:r", "id"}] = "rId2";
  attributes[{"", "TargetMode"}] = "External";

  // For prefixed names the key is the namespace URI, not the prefix.
  EXPECT_EQ(*required_attribute(attributes, "", "Id"), "rId1");
  EXPECT_EQ(*required_attribute(attributes, "urn:r", "id"), "rId2");
  const Result<std::string_view> missing = required_attribute(attributes, "urn:r", "Type");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().display(), "invalid package: missing Type attribute");
  // "id" in the empty namespace is missing even though "Id" is present, because names compare by
  // bytes.
  EXPECT_EQ(required_attribute(attributes, "", "id").error().display(), "invalid package: missing id attribute");

  EXPECT_EQ(target_mode(attributes), "External");
  // An empty map has no TargetMode.
  EXPECT_EQ(target_mode({}), std::nullopt);

  // Unbound and bound names both succeed; only an undeclared prefix is an error.
  EXPECT_EQ(*namespace_of({xml::PrefixState::Unbound, "", "a"}), "");
  EXPECT_EQ(*namespace_of({xml::PrefixState::Bound, "urn:x", "a"}), "urn:x");
  EXPECT_EQ(namespace_of({xml::PrefixState::Undeclared, "", "a"}).error().display(),
            "invalid package: undeclared XML namespace prefix");
}

TEST(MetadataXmlTest, BudgetsFollowTheLimits) {
  Limits limits;
  // Default limits: 8,388,608 bytes is 8 MiB and 67,108,864 is 64 MiB, and both budgets share
  // depth 64.
  const XmlBudget metadata = XmlBudget::metadata(limits, "_rels/.rels");
  EXPECT_EQ(metadata.label, "metadata");
  EXPECT_EQ(metadata.max_bytes, 8'388'608u);
  EXPECT_EQ(metadata.max_events, 500'000u);
  EXPECT_EQ(metadata.max_depth, 64u);
  const XmlBudget workbook = XmlBudget::workbook(limits, "xl/workbook.xml");
  EXPECT_EQ(workbook.label, "workbook");
  EXPECT_EQ(workbook.max_bytes, 67'108'864u);
  EXPECT_EQ(workbook.max_events, 4'000'000u);
  EXPECT_EQ(workbook.max_depth, 64u);
}

}  // namespace
}  // namespace korvane::opc
