#include "transforms/defined_names.h"

#include <algorithm>

#include "support/text.h"
#include "transforms/reductions.h"
#include "xml_edit/xml_edit.h"

namespace korvane::transforms {

namespace defined_names {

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

bool is_built_in(std::string_view start_tag) {
  const auto name = xml_edit::raw_attribute(start_tag, "name");
  return name && text::starts_with_ignore_ascii_case(*name, "_xlnm.");
}

Error unterminated_element() { return Error::invalid_package("unterminated element in the workbook part"); }

// The tags of the workbook part one after another, never listed: a part of
// millions of tags costs no more memory than one of a few. The part has
// been read through once already, so every tag comes.
class TagWalk {
 public:
  explicit TagWalk(std::string_view part) : reader_(part) {}

  // The next tag; nothing at the end of the part.
  std::optional<Tag> next() { return *reader_.next(); }

 private:
  xml_edit::TagReader reader_;
};

// How deep an element nests, from its start tag on: tags of the same name
// (prefix included), not empty elements, open and close it.
class Nesting {
 public:
  explicit Nesting(std::string_view name) : name_(name) {}

  // Follows one more tag; false once the element is closed.
  bool open_after(const Tag& tag) {
    if (tag.name == name_ && !tag.empty) depth_ = tag.closing ? depth_ - 1 : depth_ + 1;
    return depth_ > 0;
  }

 private:
  std::string_view name_;
  std::size_t depth_ = 1;
};

// What one walk of the definedNames element found.
struct Entries {
  std::size_t count = 0;
  std::size_t dead = 0;
  Span element;  // the whole element, start tag to end tag
};

// Walks the first definedNames element (not an empty one) and hands the
// extent of each dead entry to `on_dead`, in order; nothing when there is
// no such element. Follows both how deep the element nests and, inside an
// entry, how deep the entry nests: an entry must end before the element
// does. The part must tokenize.
template <typename OnDead>
Result<std::optional<Entries>> walk_entries(std::string_view part, OnDead on_dead) {
  TagWalk walk(part);
  std::optional<Tag> names;
  while (!names) {
    names = walk.next();
    if (!names) return std::optional<Entries>();
    if (names->closing || names->empty || names->local_name() != "definedNames") names.reset();
  }
  Entries entries;
  Nesting element(names->name);
  for (;;) {
    const auto tag = walk.next();
    if (!tag) return unterminated_element();
    if (!element.open_after(*tag)) {
      entries.element = Span{names->start, tag->end};
      return std::optional<Entries>(entries);
    }
    if (tag->closing || tag->local_name() != "definedName") continue;
    ++entries.count;
    Span extent{tag->start, tag->end};
    std::string_view text;
    if (!tag->empty) {
      Nesting entry(tag->name);
      std::optional<Tag> end;
      while (!end) {
        const auto inner = walk.next();
        if (!inner || !element.open_after(*inner)) return unterminated_element();
        if (!entry.open_after(*inner)) end = inner;
      }
      extent.end = end->end;
      text = part.substr(tag->end, end->start - tag->end);
    }
    if (!is_built_in(tag->text_in(part)) && is_dead_target(text)) {
      ++entries.dead;
      on_dead(extent);
    }
  }
}

}  // namespace

// The part is walked twice and no list of its tags or entries is made: the
// first walk counts the dead entries and the length of what stays, the
// second writes it.
Result<std::vector<Edit>> DefinedNames::plan(const PlanContext& context) const {
  const std::string& workbook_part = context.source.workbook_part;
  const auto held = context.parts.find(text::ascii_lowercase(workbook_part));
  if (held == context.parts.end() || held->second.size() > context.limits.workbook_part_bytes ||
      !text::is_valid_utf8(held->second)) {
    return std::vector<Edit>{};
  }
  const std::string_view part = held->second;
  // A part that does not tokenize fails whether or not it has defined names.
  KORVANE_TRY(xml_edit::check_tags(part, workbook_part));
  xml_edit::Cutter measure(part);
  std::size_t length = 0;
  const auto count = [&length](std::string_view piece) { length += piece.size(); };
  KORVANE_ASSIGN_OR_RETURN(const auto entries,
                           walk_entries(part, [&](const Span& dead) { measure.cut(dead, count); }));
  if (!entries || entries->dead == 0) return std::vector<Edit>{};
  // No empty definedNames element is left behind.
  const bool whole = entries->dead == entries->count;
  if (whole) length = xml_edit::cut_length(part, {entries->element});
  else measure.finish(count);

  HeldBytes held_bytes(context.memory);
  KORVANE_TRY(held_bytes.add(length, "new bytes of " + workbook_part));
  std::string bytes;
  if (whole) {
    bytes = xml_edit::cut(part, {entries->element});
  } else {
    bytes.reserve(length);
    xml_edit::Cutter cutter(part);
    const auto keep = [&bytes](std::string_view piece) { bytes.append(piece); };
    KORVANE_TRY(walk_entries(part, [&](const Span& dead) { cutter.cut(dead, keep); }));
    cutter.finish(keep);
  }
  // Moved in, not copied from a list: the new bytes are held once.
  std::vector<Edit> edits;
  edits.push_back({workbook_part, Edit::Replace{std::move(bytes)}});
  return edits;
}

}  // namespace korvane::transforms
