#include "transforms/shapes.h"

#include <algorithm>
#include <array>
#include <map>

#include "opc/category.h"
#include "opc/part_names.h"
#include "support/text.h"
#include "transforms/part_removal.h"
#include "transforms/reductions.h"
#include "xml_edit/xml_edit.h"

namespace korvane::transforms {

namespace shapes {

namespace {

// Local names of the parts of a drawing that show something.
constexpr std::array<std::string_view, 20> kVisible = {
    "pic",       "fld",       "blip",       "sp3d",       "grpSp",       "cxnSp",        "bgFill",
    "grpFill",   "scene3d",   "gradFill",   "blipFill",   "pattFill",    "solidFill",    "effectLst",
    "effectDag", "hlinkClick", "hlinkHover", "contentPart", "graphicFrame", "AlternateContent"};

bool is_non_empty(std::optional<std::string_view> value) { return value && !value->empty(); }

bool refers_to_a_style(std::string_view tag) {
  const auto index = attribute(tag, "idx");
  return index && text::trim_white_space(*index) != "0";
}

}  // namespace

std::span<const Tag> element_tags(std::span<const Tag> tags, std::size_t n) {
  if (tags[n].closing || tags[n].empty) return tags.subspan(n, 1);
  const auto close = xml_edit::closing_index(tags, n, tags.size());
  return close ? tags.subspan(n, *close - n + 1) : tags.subspan(n);
}

std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
  return xml_edit::raw_attribute(tag, name);
}

Status AnchorJudge::see(const Tag& tag) {
  if (text_run_) {
    // A text run shows something unless its end tag comes next with only
    // white space before it.
    const Tag& run = *text_run_;
    if (!tag.closing || tag.name != run.name ||
        !text::trim_white_space(drawing_.substr(run.end, tag.start - run.end)).empty()) {
      stays_ = true;
    }
    text_run_.reset();
  }
  if (tag.closing) {
    // An outline is invisible when a noFill stands in its element.
    if (const auto open = outlines_.find(tag.name); open != outlines_.end() && !open->second.empty()) {
      if (open->second.back() == no_fills_) stays_ = true;
      open->second.pop_back();
    }
    return {};
  }
  const std::string_view local = tag.local_name();
  const std::string_view text = tag.text_in(drawing_);
  if (std::find(kVisible.begin(), kVisible.end(), local) != kVisible.end()) stays_ = true;
  if (local == "t" && !tag.empty) text_run_ = tag;
  if (local == "noFill") ++no_fills_;
  if (local == "ln") {
    if (tag.empty) {
      stays_ = true;
    } else {
      auto open = outlines_.try_emplace(tag.name, held_, what_).first;
      KORVANE_TRY(open->second.push_back(no_fills_));
    }
  }
  if ((local == "lnRef" || local == "fillRef" || local == "effectRef") && refers_to_a_style(text)) stays_ = true;
  if (local == "sp") {
    // Macros can reach the shape, and a text link shows a cell's value.
    if (is_non_empty(attribute(text, "macro"))) stays_ = true;
    ++shapes_;
    if (is_non_empty(attribute(text, "textlink"))) stays_ = true;
  }
  return {};
}

bool AnchorJudge::removable() const {
  // An element left open runs to the anchor's last tag.
  if (text_run_) return false;
  for (const auto& [name, open] : outlines_) {
    for (const std::size_t no_fills : open.items()) {
      if (no_fills == no_fills_) return false;
    }
  }
  return !stays_ && shapes_ == 1;
}

bool is_removable(std::string_view drawing, std::span<const Tag> anchor) {
  if (anchor.empty()) return false;
  HeldBytes uncounted(nullptr);
  AnchorJudge judge(drawing, uncounted, {});
  for (const Tag& tag : anchor) {
    if (!judge.see(tag).ok()) return false;
  }
  return judge.removable();
}

}  // namespace shapes

namespace {

using namespace shapes;

bool is_anchor(const Tag& tag) {
  const std::string_view local = tag.local_name();
  return !tag.closing && !tag.empty &&
         (local == "absoluteAnchor" || local == "twoCellAnchor" || local == "oneCellAnchor");
}

bool is_alternate_content(const Tag& tag) { return tag.local_name() == "AlternateContent"; }

// What is known of a drawing's anchors once they are all judged.
struct DrawingAnchors {
  std::size_t count = 0;
  std::vector<Span> removable;
};

// Judges every anchor of the drawing, in text order; anchors inside anchors
// are not separate. The drawing is walked tag by tag and no list of its
// tags is made. An anchor inside alternate content always stays: a
// reader picks one of the choices by its own rules, and an emptied choice
// is read in a way of its own.
Result<DrawingAnchors> anchors_of(std::string_view drawing, HeldBytes& held, const std::string& part) {
  // A drawing that does not tokenize fails before any anchor is judged.
  KORVANE_TRY(xml_edit::check_tags(drawing, part));
  CountedList<Span> removable(held, "removable shapes of " + text::excerpt(part));
  DrawingAnchors found;
  std::size_t alternate_depth = 0;
  xml_edit::TagReader reader(drawing);
  while (const auto tag = *reader.next()) {
    if (is_alternate_content(*tag) && !tag->empty) {
      if (!tag->closing) {
        ++alternate_depth;
      } else if (alternate_depth > 0) {
        --alternate_depth;
      }
      continue;
    }
    if (!is_anchor(*tag)) continue;
    // An anchor must end with its own end tag: cutting up to any other would corrupt the drawing.
    HeldBytes judging(held.budget());
    AnchorJudge judge(drawing, judging, "outlines of " + text::excerpt(part));
    KORVANE_TRY(judge.see(*tag));
    std::size_t end = 0;
    for (std::size_t depth = 1; depth > 0;) {
      const auto inner = *reader.next();
      if (!inner) return Error::invalid_package("unterminated drawing anchor");
      KORVANE_TRY(judge.see(*inner));
      if (inner->name == tag->name && !inner->empty) depth = inner->closing ? depth - 1 : depth + 1;
      end = inner->end;
    }
    ++found.count;
    if (alternate_depth == 0 && judge.removable()) KORVANE_TRY(removable.push_back(Span{tag->start, end}));
  }
  found.removable = removable.take();
  return found;
}

// Whether a relationships part holds a relationship whose target is `drawing`.
bool points_at(std::string_view rels_name, std::string_view rels, std::string_view drawing) {
  const auto source = opc::source_for_rels(rels_name);
  if (!source.ok() || !text::is_valid_utf8(rels)) return false;
  // Read tag by tag, not listed: a relationships part that does not
  // tokenize to its end points nowhere, wherever it breaks.
  xml_edit::TagReader reader(rels);
  bool found = false;
  std::size_t count = 0;
  for (;;) {
    auto next = reader.next();
    if (!next.ok()) return false;
    if (!next->has_value()) return found;
    if (++count > xml_edit::kMaxTags) return false;
    if (found) continue;
    const Tag& tag = **next;
    if (tag.closing || tag.local_name() != "Relationship") continue;
    const auto target = attribute(tag.text_in(rels), "Target");
    if (!target) continue;
    const auto resolved = opc::resolve(*source, xml_edit::decode(*target));
    if (resolved.ok() && text::equals_ignore_ascii_case(*resolved, drawing)) found = true;
  }
}

// Whether any relationship of the package points at the drawing (lower-cased name).
bool is_referenced(const PartMap& parts, std::string_view drawing) {
  return std::any_of(parts.begin(), parts.end(), [&](const auto& part) {
    return part.first.ends_with(".rels") && points_at(part.first, part.second, drawing);
  });
}

bool is_drawing(const Member& member, const std::string& lowered) {
  return !member.is_dir && lowered.starts_with("xl/drawings/drawing") && lowered.ends_with(".xml");
}

// The edits of one drawing, appended to `edits`.
Status plan_drawing(const PlanContext& context, const Member& member, std::string_view drawing,
                    std::vector<Edit>& edits) {
  HeldBytes held(context.memory);
  KORVANE_ASSIGN_OR_RETURN(const DrawingAnchors anchors, anchors_of(drawing, held, member.name));
  const std::vector<Span>& spans = anchors.removable;
  if (spans.empty()) return {};
  // An empty drawing nothing points at goes whole.
  if (spans.size() == anchors.count && !is_referenced(context.parts, text::ascii_lowercase(member.name))) {
    append_part_removal(edits, member.name);
    return {};
  }
  KORVANE_TRY(held.add(xml_edit::cut_length(drawing, spans), "new bytes of " + text::excerpt(member.name)));
  edits.push_back({member.name, Edit::Replace{xml_edit::cut(drawing, spans)}});
  return {};
}

}  // namespace

Result<std::vector<Edit>> Shapes::plan(const PlanContext& context) const {
  std::vector<Edit> edits;
  const auto& members = context.source.members;
  // Macros can reach a shape by its name.
  if (std::any_of(members.begin(), members.end(),
                  [](const Member& member) { return member.category == opc::labels::vba; })) {
    return edits;
  }
  for (const Member& member : members) {
    const std::string lowered = text::ascii_lowercase(member.name);
    if (!is_drawing(member, lowered)) continue;
    const auto held = context.parts.find(lowered);
    if (held == context.parts.end() || held->second.size() > context.limits.drawing_part_bytes ||
        !text::is_valid_utf8(held->second)) {
      continue;
    }
    KORVANE_TRY(plan_drawing(context, member, held->second, edits));
  }
  return edits;
}

}  // namespace korvane::transforms
