/*
 * Pins the exact messages of the zip_guard rules: which names each rule refuses and in what order
 * the rules run, the escaped form of a name including the excerpt cut, how extra-field records are
 * walked, and which file heads count as mislabeled exports. message turns a Status into its
 * display text or nullopt, so each table row compares one optional. record builds an extra-field
 * header whose announced length can differ from the bytes that follow it.
 */
#include "opc/zip_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvane::zip_guard {
namespace {

// The message a rule shows, or nothing when it passes.
std::optional<std::string> message(const Status& status) {
  // A passing Status converts to true, and only then is there no error to read.
  if (status) return std::nullopt;
  return status.error().display();
}

// Builds zip_guard's non_canonical message; the argument is already quoted and escaped the way
// escaped_name shows it.
std::string non_canonical(std::string_view quoted) {
  return "unsupported input: non-canonical/unsupported part name " + std::string(quoted);
}

constexpr const char* kUriUnsafe = "unsupported input: part name outside URI-safe subset";
constexpr const char* kBadSegment = "invalid package: empty, dot, or trailing-dot part-name segment";
constexpr const char* kAmbiguous = "invalid package: ambiguous directory name";

TEST(ZipGuardTest, InvalidIsAnInvalidPackageError) {
  const Error error = invalid("empty ZIP");
  EXPECT_EQ(error.kind(), Error::Kind::InvalidPackage);
  EXPECT_EQ(error.display(), "invalid package: empty ZIP");
}

TEST(ZipGuardTest, ValidNames) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"xl/worksheets/sheet1.xml", std::nullopt},
      {"_rels/.rels", std::nullopt},
      {"[Content_Types].xml", std::nullopt},
      {"xl/", std::nullopt},
      {"xl/media/", std::nullopt},
      {"a", std::nullopt},
      {"xl/a<b.xml", kUriUnsafe},
      {"a\"b", kUriUnsafe},
      {"a`b", kUriUnsafe},
      {"a>b", kUriUnsafe},
      {"a^b", kUriUnsafe},
      {"a{b", kUriUnsafe},
      {"a|b", kUriUnsafe},
      {"a}b", kUriUnsafe},
      {"/xl/workbook.xml", non_canonical("\"/xl/workbook.xml\"")},
      {"", non_canonical("\"\"")},
      {"xl/a%20b.xml", non_canonical("\"xl/a%20b.xml\"")},
      {"xl\\workbook.xml", non_canonical("\"xl\\\\workbook.xml\"")},
      {"a#b", non_canonical("\"a#b\"")},
      {"a:b", non_canonical("\"a:b\"")},
      {"a?b", non_canonical("\"a?b\"")},
      {"xl/my sheet.xml", non_canonical("\"xl/my sheet.xml\"")},
      {"a\x7F", non_canonical("\"a\\u{7f}\"")},
      {"xl/\xC3\xA9t\xC3\xA9.xml", non_canonical("\"xl/\xC3\xA9t\xC3\xA9.xml\"")},
      {"xl//workbook.xml", kBadSegment},
      {"xl/./a.xml", kBadSegment},
      {"xl/../a.xml", kBadSegment},
      {"xl/a.", kBadSegment},
      {"xl/a./b.xml", kBadSegment},
      {".", kBadSegment},
      {"xl/media//", kAmbiguous},
      {"a//", kAmbiguous},
  };
  // The name is streamed after a failed expectation so the failing row can be told apart.
  for (const auto& [name, expected] : cases) EXPECT_EQ(message(valid_name(name)), expected) << name;
}

// Each name breaks two rules; the earlier rule's message shows.
TEST(ZipGuardTest, NameRulesRunInOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"/xl/a<b.xml", kUriUnsafe},                            // URI-safe before leading slash
      {"xl/a b<.xml", kUriUnsafe},                            // URI-safe before other bytes
      {"/xl/../a.xml", non_canonical("\"/xl/../a.xml\"")},    // leading slash before segments
      {"xl/a b/./c.xml", non_canonical("\"xl/a b/./c.xml\"")},  // bytes before segments
      {"xl/%/../", non_canonical("\"xl/%/../\"")},            // reserved characters before segments
      {"xl/./media//", kBadSegment},                          // segments before trailing slashes
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(message(valid_name(name)), expected) << name;
}

// Joins piece the given number of times; zero times gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Every category that shows_as_escape escapes has a row, along with printable non-ASCII, which
// stays as raw UTF-8, and bytes that are not UTF-8, which show as \x escapes.
TEST(ZipGuardTest, EscapedNameForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"plain/name.xml", "\"plain/name.xml\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"\t\r\n", "\"\\t\\r\\n\""},
      {std::string("a\0b", 3), "\"a\\0b\""},
      {"\x01\x1F\x7F", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"\xC2\x85", "\"\\u{85}\""},                        // C1 control
      {"e\xCC\x81", "\"e\\u{301}\""},                     // combining acute accent
      {"\xE2\x80\x8C", "\"\\u{200c}\""},                  // zero-width non-joiner extends too
      {"a\xC2\xA0" "b", "\"a\\u{a0}b\""},                 // no-break space
      {"\xE2\x80\x8B", "\"\\u{200b}\""},                  // zero-width space (format)
      {"\xEF\xBB\xBF", "\"\\u{feff}\""},                  // byte-order mark
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u{2028}\\u{2029}\""},  // line and paragraph separators
      {"\xEE\x80\x80", "\"\\u{e000}\""},                  // private use
      {"\xCD\xB8", "\"\\u{378}\""},                       // unassigned
      {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\""},  // printable stays
      {"'", "\"'\""},
      {"a\xFF" "b\xC3", "\"a\\xffb\\xc3\""},              // bytes that are not UTF-8
      // The escaped text stops at 200 bytes, before an escape that would pass them.
      {std::string(200, 'n'), "\"" + std::string(200, 'n') + "\""},
      {std::string(70'000, 'n'), "\"" + std::string(200, 'n') + "\xE2\x80\xA6\""},
      {repeated("\x01", 40), "\"" + repeated("\\u{1}", 40) + "\""},
      {repeated("\x01", 41), "\"" + repeated("\\u{1}", 40) + "\xE2\x80\xA6\""},
      {std::string(199, 'n') + "\xFF", "\"" + std::string(199, 'n') + "\xE2\x80\xA6\""},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(escaped_name(name), expected) << name;
}

// Four header bytes, id then announced length, each low byte first, followed by present filler
// bytes. record(0x5455, 10, 6) announces ten payload bytes but carries six, which makes a
// truncated payload.
std::string record(std::uint16_t id, std::uint16_t announced, std::size_t present) {
  std::string bytes = {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), static_cast<char>(announced & 0xFF),
                       static_cast<char>(announced >> 8)};
  return bytes + std::string(present, 'p');
}

TEST(ZipGuardTest, ExtraFields) {
  constexpr const char* kTruncatedField = "invalid package: truncated ZIP extra field";
  constexpr const char* kTruncatedPayload = "invalid package: truncated ZIP extra payload";
  constexpr const char* kZip64 = "unsupported input: ZIP64/encrypted extra fields";
  constexpr const char* kUnicodePath = "unsupported input: Unicode path ZIP extra field";
  // The zero-length 0x000A record after a timestamp shows that unknown ids and empty payloads are
  // both skipped. In "abc", and in the two stray bytes after a record, fewer than four bytes
  // remain for a header.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", std::nullopt},
      {record(0x5455, 5, 5), std::nullopt},                             // extended timestamp: skipped
      {record(0x5455, 5, 5) + record(0x000A, 0, 0), std::nullopt},
      {"abc", kTruncatedField},
      {record(0x5455, 1, 1) + "xy", kTruncatedField},                 // stray bytes after a record
      {record(0x5455, 10, 6), kTruncatedPayload},
      {record(0x0001, 16, 16), kZip64},
      {record(0x0001, 0, 0), kZip64},
      {record(0x9901, 7, 7), kZip64},
      {record(0x7075, 9, 9), kUnicodePath},
      // Order: the payload length is checked before the identifier, and
      // records are read front to back.
      {record(0x0001, 16, 8), kTruncatedPayload},
      {record(0x7075, 0, 0) + record(0x0001, 0, 0), kUnicodePath},
      {record(0x0001, 0, 0) + "x", kZip64},
  };
  for (const auto& [block, expected] : cases) EXPECT_EQ(message(extra_fields(block)), expected);
}

// Error::not_workbook puts "not an Excel workbook: " before zip_guard's advice text.
constexpr const char* kSpreadsheetMl =
    "not an Excel workbook: this file is SpreadsheetML 2003, plain XML with an .xlsx name, which is what "
    "NetSuite and similar systems produce by default. Excel opens it, but it is not a workbook package and "
    "holds nothing to compress. Open it in Excel, choose File > Save As, pick \"Excel Workbook (.xlsx)\", and "
    "shrink the file that saves.";
constexpr const char* kMhtml =
    "not an Excel workbook: this file is an MHTML web archive with an .xlsx name, which is what SAP GUI "
    "produces by default. Excel opens it, but it is not a workbook package and holds nothing to compress. "
    "Open it in Excel, choose File > Save As, pick \"Excel Workbook (.xlsx)\", and shrink the file that saves.";

TEST(ZipGuardTest, MislabeledExports) {
  // The 4096-byte cut keeps the MIME header but ends inside the filler, so "multipart/related"
  // never reaches the rule.
  const std::string late_marker = "MIME-Version: 1.0\r\n" + std::string(4096, 'x') + "multipart/related";
  // Case folding and any mix of leading blanks and UTF-8 byte-order marks are accepted. The
  // opening must come first after them, and each marker counts only with its own opening.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"\xEF\xBB\xBF<?XML version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">",
       kSpreadsheetMl},
      {"<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>", kSpreadsheetMl},
      {" \t\r\n\xEF\xBB\xBF \xEF\xBB\xBF<?xml?><x a='MSO-Application'/>", kSpreadsheetMl},
      {"MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"", kMhtml},
      {"mime-version:MULTIPART/RELATED", kMhtml},
      {late_marker.substr(0, 4096), std::nullopt},  // the marker lies beyond the head
      {"<?xml version=\"1.0\"?><worksheet/>", std::nullopt},
      {"<?xml version=\"1.0\"?><x>multipart/related</x>", std::nullopt},
      {"MIME-Version: 1.0\r\n<?mso-application?>", std::nullopt},
      {"Content-Type: multipart/related\r\nMIME-Version: 1.0", std::nullopt},
      {"<!-- x --><?xml mso-application", std::nullopt},  // must start with the declaration
      {std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12), std::nullopt},  // UTF-16 byte-order mark
      {"\xC2\xA0<?xml mso-application", std::nullopt},   // a no-break space is not skipped
      {"PK\x03\x04", std::nullopt},
      {"", std::nullopt},
      {" \r\n\t", std::nullopt},
      {"<?xm", std::nullopt},
  };
  for (const auto& [head, expected] : cases) {
    const Status status = mislabeled_export(head);
    EXPECT_EQ(message(status), expected) << head;
    // Every refusal here must be NotWorkbook, not just carry the right text.
    if (!status) {
      EXPECT_EQ(status.error().kind(), Error::Kind::NotWorkbook);
    }
  }
}

}  // namespace
}  // namespace korvane::zip_guard
