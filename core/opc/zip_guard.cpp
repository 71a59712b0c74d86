/*
 * Implements the name, extra-field and mislabeled-export rules, and the quoted, escaped form of a
 * name that the messages show. Each rule returns an empty Status on success or the first Error it
 * meets; non_canonical calls escaped_name so the refused name appears in its message. escaped_name
 * walks the name one decoded character at a time through escaped_character, which asks
 * shows_as_escape, through ICU character properties, whether a character must be written as an
 * escape. No function keeps state between calls.
 */
#include "opc/zip_guard.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "support/text.h"

namespace korvane::zip_guard {
namespace {

// Error::not_workbook puts its own prefix before this text, as the tests' expected messages show.
constexpr std::string_view kSpreadsheetMlAdvice =
    "this file is SpreadsheetML 2003, plain XML with an .xlsx name, which is what NetSuite and similar "
    "systems produce by default. Excel opens it, but it is not a workbook package and holds nothing to "
    "compress. Open it in Excel, choose File > Save As, pick \"Excel Workbook (.xlsx)\", and shrink the "
    "file that saves.";

constexpr std::string_view kMhtmlAdvice =
    "this file is an MHTML web archive with an .xlsx name, which is what SAP GUI produces by default. "
    "Excel opens it, but it is not a workbook package and holds nothing to compress. Open it in Excel, "
    "choose File > Save As, pick \"Excel Workbook (.xlsx)\", and shrink the file that saves.";

// True when name holds at least one of the given bytes; an empty name never matches.
bool contains_any_of(std::string_view name, std::string_view characters) {
  return name.find_first_of(characters) != std::string_view::npos;
}

Error non_canonical(std::string_view name) {
  return Error::unsupported("non-canonical/unsupported part name " + escaped_name(name));
}

// Characters that show nothing by themselves, or that would attach to the
// character before them, so that a reader could not tell the name apart.
bool shows_as_escape(char32_t c) {
  // Combining marks such as U+0301 fall in none of the categories below, so the grapheme-extend
  // property is checked first.
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) return true;
  // A plain space is a space separator but stays visible between quotes, so it is let through
  // before the switch escapes U+00A0 and other separators.
  if (c == U' ') return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// Lower-case hex with no leading zeros, built from the low digit up: 0x301 gives "301", and 0
// gives "0" because the loop body runs once.
std::string hex(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return digits;
}

// Little-endian: bytes 0x55 0x54 give 0x5455. The caller must keep offset + 1 inside bytes.
std::uint16_t read_le16(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                    static_cast<std::uint8_t>(bytes[offset + 1]) << 8);
}

// The head after leading blanks and byte-order marks, ASCII lower-cased.
// Working on bytes gives what decoding with U+FFFD for broken sequences
// would: the markers are ASCII, and no replacement can form or break one.
std::string folded_head(std::string_view head) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  for (;;) {
    // Blanks and UTF-8 byte-order marks are stripped in any mix and order; a no-break space or a
    // UTF-16 mark is not stripped.
    if (!head.empty() && contains_any_of(head.substr(0, 1), "\t\n\r ")) {
      head.remove_prefix(1);
    } else if (head.starts_with(kByteOrderMark)) {
      head.remove_prefix(kByteOrderMark.size());
    } else {
      return text::ascii_lowercase(head);
    }
  }
}

// The character at name[pos] as escaped_name shows it; advances pos past it.
std::string escaped_character(std::string_view name, std::size_t& pos) {
  const std::size_t start = pos;
  const std::optional<char32_t> decoded = text::decode_utf8(name, pos);
  if (!decoded) {
    // Only bytes from 0x80 up fail to decode, so two digits always.
    return "\\x" + hex(static_cast<std::uint8_t>(name[pos++]));
  }
  switch (const char32_t c = *decoded) {
    case U'"': return "\\\"";
    case U'\\': return "\\\\";
    case U'\t': return "\\t";
    case U'\r': return "\\r";
    case U'\n': return "\\n";
    case U'\0': return "\\0";
    default:
      if (shows_as_escape(c)) return "\\u{" + hex(static_cast<std::uint32_t>(c)) + "}";
      // A printable character is copied as its own UTF-8 bytes, from start up to the advanced pos.
      return std::string(name.substr(start, pos - start));
  }
}

}  // namespace

Error invalid(std::string text) { return Error::invalid_package(std::move(text)); }

Status valid_name(std::string_view name) {
  // URI-unsafe characters are checked first, so "/xl/a<b.xml" reports this message rather than the
  // leading slash.
  if (contains_any_of(name, "\"`<>^{|}")) return Error::unsupported("part name outside URI-safe subset");
  if (name.empty() || name.front() == '/') return non_canonical(name);
  if (contains_any_of(name, "#%:?\\")) return non_canonical(name);
  // The two comparisons together refuse space, DEL and every byte from 0x80 up, whether char is
  // signed or not.
  for (const char c : name) {
    if (c < 0x21 || c > 0x7E) return non_canonical(name);
  }

  // Trailing slashes are trimmed before splitting, so "xl/media/" checks only "xl" and "media".
  std::string_view rest = name.substr(0, name.find_last_not_of('/') + 1);
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    // A segment ending in '.' covers ".", ".." and "a."; an empty segment comes from "//" inside
    // the name.
    if (segment.empty() || segment.back() == '.') {
      return invalid("empty, dot, or trailing-dot part-name segment");
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // Two or more trailing slashes were trimmed away before the segment loop, so they are refused
  // only here, after the segments; "xl/./media//" therefore reports its bad segment instead.
  if (name.size() > 1 && name.ends_with("//")) return invalid("ambiguous directory name");
  return {};
}

Status extra_fields(std::string_view block) {
  std::size_t offset = 0;
  while (offset < block.size()) {
    // Each record is a 2-byte id and a 2-byte length followed by that many payload bytes; fewer
    // than four bytes left means the header is cut.
    if (block.size() - offset < 4) return invalid("truncated ZIP extra field");
    const std::uint16_t id = read_le16(block, offset);
    const std::uint16_t length = read_le16(block, offset + 2);
    // Written as a subtraction so that offset + 4 + length cannot overflow. The length is checked
    // before the id, so a short ZIP64 record reports truncation.
    if (length > block.size() - offset - 4) return invalid("truncated ZIP extra payload");
    if (id == 0x0001 || id == 0x9901) return Error::unsupported("ZIP64/encrypted extra fields");
    if (id == 0x7075) return Error::unsupported("Unicode path ZIP extra field");
    // Records with any other id, and empty payloads, are skipped.
    offset += 4 + std::size_t{length};
  }
  return {};
}

Status mislabeled_export(std::string_view head) {
  const std::string folded = folded_head(head);
  // Five bytes is the length of "<?xml", the shorter opening, so a shorter head cannot match
  // either rule.
  if (folded.size() < 5) return {};
  const auto has = [&](std::string_view marker) { return folded.find(marker) != std::string::npos; };
  // A marker may sit anywhere in the folded head, but only after its own opening: an MHTML marker
  // inside XML, or the reverse, passes.
  if (folded.starts_with("<?xml") && (has("mso-application") || has("urn:schemas-microsoft-com:office:spreadsheet"))) {
    return Error::not_workbook(std::string(kSpreadsheetMlAdvice));
  }
  if (folded.starts_with("mime-version:") && has("multipart/related")) {
    return Error::not_workbook(std::string(kMhtmlAdvice));
  }
  return {};
}

std::string escaped_name(std::string_view name) {
  std::string shown;
  for (std::size_t pos = 0; pos < name.size();) {
    const std::string piece = escaped_character(name, pos);
    // A hostile name can be 64 KiB, and each byte can take four to show.
    if (shown.size() + piece.size() > text::kExcerptBytes) {
      shown += text::kExcerptMark;
      break;
    }
    shown += piece;
  }
  return '"' + shown + '"';
}

}  // namespace korvane::zip_guard
