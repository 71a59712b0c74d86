// Small, pure rules that the strict reader applies to what an archive
// claims: which member and part names are acceptable, which ZIP extra fields
// are tolerated, and how a file that only carries a workbook's name is
// recognised and explained. Each rule passes or returns the first Error it
// meets; none reads files or keeps state.
#pragma once

#include <string>
#include <string_view>

#include "vocabulary/error.h"
#include "vocabulary/result.h"

namespace korvane::zip_guard {

// Error::InvalidPackage with the given text.
Error invalid(std::string text);

// A part or member name: plain printable ASCII without the characters that
// URIs reserve or that make a name ambiguous, no empty, "." or ".." segment
// and no segment ending in ".". A single trailing "/" (a directory) is fine.
Status valid_name(std::string_view name);

// A local or central extra-field block: well-formed records, none of them
// ZIP64, AES encryption or a Unicode path.
Status extra_fields(std::string_view block);

// Error::NotWorkbook with advice when the first bytes of a file show a
// SpreadsheetML 2003 or MHTML export that merely carries a workbook's name;
// success otherwise.
Status mislabeled_export(std::string_view head);

// The name between double quotes, with '"' and '\' escaped by a backslash,
// tab, carriage return, line feed and NUL as \t \r \n \0, and control,
// format, separator, private-use and unassigned characters and marks that
// extend the previous character as \u{hex}. Bytes that are not UTF-8 show as
// \x and two hex digits. Only the first text::kExcerptBytes bytes of that
// escaped text are shown, whole characters and escapes, with
// text::kExcerptMark after them when the name goes on.
std::string escaped_name(std::string_view name);

}  // namespace korvane::zip_guard
