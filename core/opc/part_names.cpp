/*
 * Turns relationship targets and relationships-part names into part names. resolve builds a stack
 * of segments from the source's directory and applies each target piece through apply_piece. It
 * then joins the stack, checks the result with zip_guard::valid_name and only after that
 * lower-cases it. source_for_rels and relationships_part_of only splice around "_rels/" and
 * ".rels": they keep case and skip the name rules.
 */
#include "opc/part_names.h"

#include <vector>

#include "opc/zip_guard.h"
#include "support/text.h"

namespace korvane::opc {
namespace {

constexpr std::string_view kRelsDirectory = "_rels/";
constexpr std::string_view kInnerRelsDirectory = "/_rels/";
constexpr std::string_view kRelsSuffix = ".rels";

// Targets that would need URI decoding or carry a scheme, fragment or query.
bool outside_supported_subset(std::string_view target) {
  return target.starts_with("//") || target.find_first_of("#%:?\\") != std::string_view::npos;
}

// The directory segments of the source part; a name without "/" has none.
std::vector<std::string_view> directory_segments(std::string_view source) {
  std::vector<std::string_view> segments;
  // Only the text before the last "/" counts: "xl/worksheets/sheet1.xml" gives ["xl",
  // "worksheets"], while "book.xml" and "" give no segments.
  const std::size_t last_slash = source.rfind('/');
  if (last_slash == std::string_view::npos) return segments;
  std::string_view directory = source.substr(0, last_slash);
  while (true) {
    const std::size_t slash = directory.find('/');
    segments.push_back(directory.substr(0, slash));
    if (slash == std::string_view::npos) break;
    directory.remove_prefix(slash + 1);
  }
  return segments;
}

// Popping an empty stack means the target climbs above the package root; an empty piece comes from
// "//", a trailing "/" or an empty target.
Status apply_piece(std::vector<std::string_view>& segments, std::string_view piece) {
  if (piece == ".") return {};
  if (piece == "..") {
    if (segments.empty()) return Error::invalid_package("relationship escapes package root");
    segments.pop_back();
    return {};
  }
  if (piece.empty()) return Error::invalid_package("empty relationship path segment");
  segments.push_back(piece);
  return {};
}

std::string join(const std::vector<std::string_view>& segments) {
  std::string joined;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) joined += '/';
    joined += segments[i];
  }
  return joined;
}

}  // namespace

Result<std::string> resolve(std::string_view source, std::string_view target) {
  if (outside_supported_subset(target)) {
    return Error::unsupported("internal relationship URI outside supported subset");
  }
  std::vector<std::string_view> segments;
  // An absolute target drops its first "/" and starts at the root; a relative one starts in the
  // source's directory.
  if (target.starts_with('/')) {
    target.remove_prefix(1);
  } else {
    segments = directory_segments(source);
  }
  // Example: source "xl/workbook.xml" with target "./a/./b/../Sheet.XML" pushes "xl", "a" and "b",
  // pops "b", then pushes "Sheet.XML", giving "xl/a/sheet.xml".
  while (true) {
    const std::size_t slash = target.find('/');
    KORVANE_TRY(apply_piece(segments, target.substr(0, slash)));
    if (slash == std::string_view::npos) break;
    target.remove_prefix(slash + 1);
  }
  std::string joined = join(segments);
  // The name rules see the target as written; only the result is folded.
  KORVANE_TRY(zip_guard::valid_name(joined));
  return text::ascii_lowercase(joined);
}

Result<std::string> source_for_rels(std::string_view rels_name) {
  if (rels_name == "_rels/.rels") return std::string();
  std::string_view directory;
  std::string_view file;
  if (rels_name.starts_with(kRelsDirectory)) {
    file = rels_name.substr(kRelsDirectory.size());
  } else {
    // The last "/_rels/" is the split point, so "a/_rels/b/_rels/c.rels" gives the source
    // "a/_rels/b/c".
    const std::size_t split = rels_name.rfind(kInnerRelsDirectory);
    if (split == std::string_view::npos) {
      return Error::invalid_package("relationship part outside _rels directory");
    }
    directory = rels_name.substr(0, split);
    file = rels_name.substr(split + kInnerRelsDirectory.size());
  }
  // The stem before ".rels" must be non-empty and hold no "/"; "xl/_rels/.rels" and
  // "_rels/a/b.rels" both fail.
  if (!file.ends_with(kRelsSuffix) || file.size() == kRelsSuffix.size()) {
    return Error::invalid_package("invalid relationship part name");
  }
  const std::string_view stem = file.substr(0, file.size() - kRelsSuffix.size());
  if (stem.find('/') != std::string_view::npos) return Error::invalid_package("invalid relationship part name");
  if (directory.empty()) return std::string(stem);
  std::string source(directory);
  source += '/';
  source += stem;
  return source;
}

std::string relationships_part_of(std::string_view part_name) {
  // Inserts "_rels/" after the last "/" and appends ".rels" without any checks; "" gives
  // "_rels/.rels", which source_for_rels maps back to "".
  const std::size_t slash = part_name.rfind('/');
  const std::size_t file_start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string rels(part_name.substr(0, file_start));
  rels += kRelsDirectory;
  rels += part_name.substr(file_start);
  rels += kRelsSuffix;
  return rels;
}

}  // namespace korvane::opc
