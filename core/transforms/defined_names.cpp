#include "transforms/defined_names.h"

#include <algorithm>

#include "support/text.h"
#include "transforms/reductions.h"
#include "xml_edit/xml_edit.h"

namespace korvane::transforms {

namespace defined_names {

Result<std::size_t> matching_end(const std::vector<Tag>& tags, std::size_t start, std::size_t limit) {
  if (const auto end = xml_edit::closing_index(tags, start, limit)) return *end;
  return Error::invalid_package("unterminated element in the workbook part");
}

namespace {

constexpr char kReference = '\0';  // stands for "#REF!"; cannot occur in XML text

// The text without its double-quoted string constants; an unpaired quote
// drops everything after it.
std::string without_string_constants(std::string_view text) {
  std::string result;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t quote = text.find('"', pos);
    result.append(text.substr(pos, quote == std::string_view::npos ? quote : quote - pos));
    if (quote == std::string_view::npos) break;
    const std::size_t close = text.find('"', quote + 1);
    if (close == std::string_view::npos) break;
    pos = close + 1;
  }
  return result;
}

std::string with_reference_markers(std::string_view text) {
  std::string result;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = text.find("#REF!", pos);
    result.append(text.substr(pos, at == std::string_view::npos ? at : at - pos));
    if (at == std::string_view::npos) break;
    result.push_back(kReference);
    pos = at + 5;
  }
  return result;
}

}  // namespace

bool is_dead_target(std::string_view raw) {
  const std::string text = without_string_constants(raw);
  if (text.find("#REF!") == std::string::npos) return false;
  const std::string marked = with_reference_markers(text);
  const std::size_t bang = marked.rfind('!');
  // A '(' before the last sheet reference means a formula, not a range.
  if (bang != std::string::npos && marked.find('(') < bang) return false;
  const std::string_view tail = bang == std::string::npos ? std::string_view(marked)
                                                          : std::string_view(marked).substr(bang + 1);
  return !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) {
    return c == kReference || c == ' ' || c == '$' || c == ':';
  });
}

}  // namespace defined_names

namespace {

using namespace defined_names;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool is_built_in(std::string_view start_tag) {
  const auto name = xml_edit::raw_attribute(start_tag, "name");
  return name && text::starts_with_ignore_ascii_case(*name, "_xlnm.");
}

// The first definedNames start tag (not an empty element), or kNone.
std::size_t names_element(const std::vector<Tag>& tags) {
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (!tags[i].closing && !tags[i].empty && tags[i].local_name() == "definedNames") return i;
  }
  return kNone;
}

// The spans of the dead entries between the definedNames tags at `first` and
// `last`, and how many entries there are.
struct DeadEntries {
  std::vector<Span> spans;
  std::size_t entries = 0;
};

Result<DeadEntries> dead_entries(std::string_view part, const std::vector<Tag>& tags, std::size_t first,
                                 std::size_t last) {
  DeadEntries dead;
  for (std::size_t i = first + 1; i < last; ++i) {
    const Tag& tag = tags[i];
    if (tag.closing || tag.local_name() != "definedName") continue;
    ++dead.entries;
    Span extent{tag.start, tag.end};
    std::string_view text;
    if (!tag.empty) {
      KORVANE_ASSIGN_OR_RETURN(const std::size_t end, matching_end(tags, i, last));
      extent.end = tags[end].end;
      text = part.substr(tag.end, tags[end].start - tag.end);
      i = end;
    }
    if (!is_built_in(tag.text_in(part)) && is_dead_target(text)) dead.spans.push_back(extent);
  }
  return dead;
}

}  // namespace

Result<std::vector<Edit>> DefinedNames::plan(const PlanContext& context) const {
  const std::string& workbook_part = context.source.workbook_part;
  const auto held = context.parts.find(text::ascii_lowercase(workbook_part));
  if (held == context.parts.end() || held->second.size() > context.limits.workbook_part_bytes ||
      !text::is_valid_utf8(held->second)) {
    return std::vector<Edit>{};
  }
  const std::string_view part = held->second;
  HeldBytes working(context.memory);
  KORVANE_ASSIGN_OR_RETURN(const std::vector<Tag> tags, xml_edit::counted_tags(part, working, workbook_part));
  const std::size_t first = names_element(tags);
  if (first == kNone) return std::vector<Edit>{};
  KORVANE_ASSIGN_OR_RETURN(const std::size_t last, matching_end(tags, first, tags.size()));
  KORVANE_ASSIGN_OR_RETURN(DeadEntries dead, dead_entries(part, tags, first, last));
  if (dead.spans.empty()) return std::vector<Edit>{};
  // No empty definedNames element is left behind.
  if (dead.spans.size() == dead.entries) dead.spans = {Span{tags[first].start, tags[last].end}};
  KORVANE_TRY(working.add(part.size(), "new bytes of " + workbook_part));
  return std::vector<Edit>{{workbook_part, Edit::Replace{xml_edit::cut(part, dead.spans)}}};
}

}  // namespace korvane::transforms
