#include "transforms/defined_names.h"

#include <algorithm>

#include "support/text.h"
#include "transforms/reductions.h"
#include "xml_edit/xml_edit.h"

namespace korvane::transforms {

namespace defined_names {

namespace {

constexpr std::string_view kReference = "#REF!";

// The decision of is_dead_target, taken in one pass over the text outside
// its string constants, piece by piece, without a copy of it: a name's
// text can be as long as the workbook part. The text is read as tokens,
// each "#REF!" (found left to right) one reference and every other
// character one token of its own.
class DeadTargetScan {
 public:
  // The next piece of the text outside string constants; a constant cut
  // out joins the pieces on either side of it.
  void feed(std::string_view piece) {
    for (const char c : piece) feed(c);
  }

  bool dead() {
    flush_partial();
    return seen_reference_ && !paren_before_bang_ && tail_nonempty_ && tail_plain_;
  }

 private:
  void feed(char c) {
    if (c == kReference[matched_]) {
      if (++matched_ < kReference.size()) return;
      matched_ = 0;
      on_reference();
      return;
    }
    // No prefix of "#REF!" ends inside a mismatch but a new '#'.
    flush_partial();
    if (c == kReference[0]) {
      matched_ = 1;
      return;
    }
    on_character(c);
  }

  // The characters of an unfinished "#REF!" are characters after all.
  void flush_partial() {
    for (std::size_t i = 0; i < matched_; ++i) on_character(kReference[i]);
    matched_ = 0;
  }

  void on_reference() {
    seen_reference_ = true;
    tail_nonempty_ = true;
  }

  void on_character(char c) {
    if (c == '!') {
      // A '(' before the last sheet reference means a formula, not a range.
      paren_before_bang_ = seen_paren_;
      tail_nonempty_ = false;
      tail_plain_ = true;
      return;
    }
    if (c == '(') seen_paren_ = true;
    tail_nonempty_ = true;
    tail_plain_ = tail_plain_ && (c == ' ' || c == '$' || c == ':');
  }

  std::size_t matched_ = 0;  // characters of "#REF!" matched so far
  bool seen_reference_ = false;
  bool seen_paren_ = false;
  bool paren_before_bang_ = false;  // at the last '!' outside a reference
  // After the last such '!' (or from the start): something, and only
  // references, blanks, '$' and ':'.
  bool tail_nonempty_ = false;
  bool tail_plain_ = true;
};

}  // namespace

bool is_dead_target(std::string_view raw) {
  DeadTargetScan scan;
  // Double-quoted string constants are left out; an unpaired quote drops
  // everything after it.
  for (std::size_t pos = 0; pos < raw.size();) {
    const std::size_t quote = raw.find('"', pos);
    scan.feed(raw.substr(pos, quote == std::string_view::npos ? quote : quote - pos));
    if (quote == std::string_view::npos) break;
    const std::size_t close = raw.find('"', quote + 1);
    if (close == std::string_view::npos) break;
    pos = close + 1;
  }
  return scan.dead();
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
  KORVANE_TRY(held_bytes.add(length, "new bytes of " + text::excerpt(workbook_part)));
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
