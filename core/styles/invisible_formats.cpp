#include "styles/invisible_formats.h"

#include <algorithm>
#include <map>
#include <vector>

#include "support/typed_values.h"
#include "support/xml/xml_attribute_values.h"
#include "support/xml/xml_pass.h"
#include "support/xml/xml_reader.h"

namespace korvane::styles {
namespace {

// Element names in the styles part are compared after the last ':', so any
// prefix (or a chain of them) is ignored.
using xml::name_after_last_colon;

// An id that points at no entry of any list: what an id that does not read
// stands for, as some reader takes it for an entry that draws.
constexpr std::uint32_t kUnreadableId = 0xFFFF'FFFF;

// A missing id counts as 0, the first entry of its list; one that is not a
// sure number (typed::read_number) as kUnreadableId. Values are read as
// style_part_attr reads them, without copying.
std::uint32_t id_attr(const xml::Event& tag, std::string_view name) {
  std::string scratch;
  const std::optional<std::string_view> value = xml::attr_view(tag, name, scratch);
  if (!value) return 0;
  return typed::read_number(*value).value_or(kUnreadableId);
}

// Present and anything but "none": a line or pattern is drawn.
bool draws(const xml::Event& tag, std::string_view attribute) {
  std::string scratch;
  const std::optional<std::string_view> value = xml::attr_view(tag, attribute, scratch);
  return value && *value != "none";
}

enum class Section { None, Fills, Borders, CellStyleXfs, CellXfs, CellStyles };

Section section_named(std::string_view local) {
  if (local == "fills") return Section::Fills;
  if (local == "borders") return Section::Borders;
  if (local == "cellStyleXfs") return Section::CellStyleXfs;
  if (local == "cellXfs") return Section::CellXfs;
  if (local == "cellStyles") return Section::CellStyles;
  return Section::None;
}

// A fill as readers paint it on an empty cell. A pattern fill without a
// pattern type and without colours is nothing to most readers, while one
// fills the cell solid white with it (hiding the grid lines), where it is
// the format's own fill; typed_value_readings.h holds what was seen.
struct Fill {
  bool draws_nothing = true;
  bool typeless = false;  // draws nothing, but filled solid white by that reader
};

// Whether the reader that fills typeless patterns white paints the cells a
// worksheet does not write, as bits: what the fill of the Normal cell
// style may make of them.
constexpr std::uint8_t kUnpainted = 1;
constexpr std::uint8_t kPainted = 2;
constexpr std::uint8_t kEitherPaint = kUnpainted | kPainted;

// A format's protection child as written: locked unless it says otherwise,
// formulas shown unless hidden. A flag that is not sure (typed::read_flag)
// leaves the protection unsure: readers lock or unlock the cell apart.
struct Protection {
  bool locked = true;
  bool hidden = false;
  bool unsure = false;

  // Two bits, 0 for a plain cell's protection.
  std::uint8_t bits() const { return static_cast<std::uint8_t>((locked ? 0 : 1) | (hidden ? 2 : 0)); }
};

// The flag's value, `missing` when it is not there; absent when unsure.
std::optional<bool> flag_attr(const xml::Event& tag, std::string_view name, bool missing) {
  std::string scratch;
  const std::optional<std::string_view> value = xml::attr_view(tag, name, scratch);
  if (!value) return missing;
  switch (typed::read_flag(*value)) {
    case typed::Flag::True:
      return true;
    case typed::Flag::False:
      return false;
    case typed::Flag::Unsure:
      break;
  }
  return std::nullopt;
}

struct FormatIds {
  std::uint32_t fill = 0;
  std::uint32_t border = 0;
  std::uint32_t style = 0;  // cellXfs only: the cell style format it is based on
  // Centred across the selection: a blank cell of this format carries its
  // neighbour's text across itself.
  bool centers_across = false;
  std::optional<Protection> protection;  // its protection child, if any
  std::optional<bool> applies_protection;  // applyProtection; absent when unsure
};

// The four lists of the styles part that decide what an empty cell shows,
// gathered in one pass without building a tree.
class StyleLists {
 public:
  void on_tag(const xml::Event& tag) {
    const bool opens = tag.kind() == xml::EventKind::StartTag;
    const std::string_view local = name_after_last_colon(tag.name());
    if (section_ == Section::None) {
      // A self-closing section opens too: it has no end tag, so it stays
      // open to the end of the part, as its reader would see it.
      section_ = section_named(local);
      return;
    }
    if (depth_ == 0) {
      begin_item(tag, local, opens);
      return;
    }
    look_inside_item(tag, local);
    if (opens) ++depth_;
  }

  void on_end_tag(const xml::Event& tag) {
    if (section_ == Section::None) return;
    if (section_named(name_after_last_colon(tag.name())) == section_) {
      section_ = Section::None;
      depth_ = 0;
      return;
    }
    if (depth_ == 0) return;
    if (--depth_ == 0) end_item();
  }

  FormatSet centred_formats() const {
    FormatSet centred;
    for (std::size_t i = 0; i < cell_formats_.size(); ++i) {
      const FormatIds& format = cell_formats_[i];
      // A cell style that does not read may be any of them.
      const bool base_centres =
          format.style < cell_style_formats_.size()
              ? cell_style_formats_[format.style].centers_across
              : format.style == kUnreadableId && std::any_of(cell_style_formats_.begin(), cell_style_formats_.end(),
                                                             [](const FormatIds& ids) { return ids.centers_across; });
      if (format.centers_across || base_centres) centred.insert(static_cast<std::uint32_t>(i));
    }
    return centred;
  }

  // Readers disagree on where a cell format's protection comes from: some
  // take its own protection child (the defaults without one) whatever
  // applyProtection says; some take the cell style's unless the format
  // applies its own; some take the cell style's only where the format has
  // no protection child. The code holds all three readings, so two formats
  // share it exactly when every reader protects their cells alike. Where a
  // reading rests on a flag that is unsure, the format's code is
  // kUnsureProtection.
  std::map<std::uint32_t, std::uint8_t> protection_codes() const {
    std::map<std::uint32_t, std::uint8_t> codes;
    for (std::size_t i = 0; i < cell_formats_.size(); ++i) {
      const std::uint8_t code = protection_code(cell_formats_[i]);
      if (code != 0) codes.emplace(static_cast<std::uint32_t>(i), code);
    }
    return codes;
  }

  // A format is invisible when it draws nothing for every reader, and the
  // reader that fills typeless patterns white paints its cells as it
  // paints the cells that a worksheet does not write: that reader takes a
  // cell's fill from its format alone (never the cell style's), and those
  // cells' from the Normal cell style.
  FormatSet invisible_formats() const {
    FormatSet invisible;
    const std::uint8_t unwritten = unwritten_paint();
    for (std::size_t i = 0; i < cell_formats_.size(); ++i) {
      const FormatIds& format = cell_formats_[i];
      if (format.style >= cell_style_formats_.size()) continue;
      if (draws_nothing(format) && draws_nothing(cell_style_formats_[format.style]) &&
          paint_of(format) == unwritten) {
        invisible.insert(static_cast<std::uint32_t>(i));
      }
    }
    return invisible;
  }

  // Format 0 against the positions that nothing styles, which readers show
  // in the Normal cell style's format, or plainly without a Normal. Where
  // a builtinId may read as 0, each style it may name must agree; a
  // Normal whose format does not read agrees with nothing.
  Format0AsUnwritten format0_as_unwritten() const {
    if (cell_formats_.empty()) return {};
    const FormatIds& format0 = cell_formats_.front();
    Format0AsUnwritten alike{true, true, true};
    const auto agree_with = [&](std::optional<std::uint32_t> normal) {
      alike.draws_alike = alike.draws_alike && draws_as_unwritten(format0, normal);
      alike.protects_alike = alike.protects_alike && protects_as_unwritten(format0, normal);
      alike.unstyled_draws_nothing = alike.unstyled_draws_nothing &&
                                     (!normal || (*normal < cell_style_formats_.size() &&
                                                  draws_nothing(cell_style_formats_[*normal])));
    };
    agree_with(normal_style_);
    for (const std::uint32_t style : maybe_normal_styles_) agree_with(style);
    return alike;
  }

 private:
  // Whether a format draws on an empty cell what a position that nothing
  // styles shows under the Normal style `normal` (none: no Normal, plain).
  // Either both draw nothing and the typeless-pattern reader paints both
  // alike, or the format has the very fill, border and centring of the
  // Normal style's format and is based on it.
  bool draws_as_unwritten(const FormatIds& format, std::optional<std::uint32_t> normal) const {
    const bool plain = format.style < cell_style_formats_.size() && draws_nothing(format) &&
                       draws_nothing(cell_style_formats_[format.style]);
    if (!normal) return plain && paint_of(format) == kUnpainted;
    if (*normal >= cell_style_formats_.size()) return false;
    const FormatIds& style = cell_style_formats_[*normal];
    const bool same_ids = format.style == *normal && format.fill == style.fill && format.border == style.border &&
                          format.centers_across == style.centers_across && style.fill < fills_.size() &&
                          style.border < borders_.size();
    return same_ids || (plain && draws_nothing(style) && paint_of(format) == paint_of(style));
  }

  // Whether every reading of a format's protection is that of a position
  // that nothing styles under the Normal style `normal` (none: no Normal,
  // a plain cell's).
  bool protects_as_unwritten(const FormatIds& format, std::optional<std::uint32_t> normal) const {
    if (normal && *normal >= cell_style_formats_.size()) return false;
    const Protection unwritten = normal ? cell_style_formats_[*normal].protection.value_or(Protection{}) : Protection{};
    if (unwritten.unsure) return false;
    const std::uint8_t bits = unwritten.bits();
    return protection_code(format) == (bits | bits << 2 | bits << 4);
  }

  std::uint8_t protection_code(const FormatIds& format) const {
    const Protection own = format.protection.value_or(Protection{});
    // A cell style that does not read may be any of them.
    const Protection base = format.style < cell_style_formats_.size()
                                ? cell_style_formats_[format.style].protection.value_or(Protection{})
                                : Protection{true, false, format.style == kUnreadableId};
    const Protection merged = format.protection ? own : base;
    // An unsure applyProtection reads either way.
    const bool own_applies = format.applies_protection.value_or(true);
    const bool base_applies = !format.applies_protection.value_or(false);
    const Protection applied = own_applies ? own : base;
    const bool unsure = own.unsure || merged.unsure || (base_applies && base.unsure) ||
                        (own_applies && base_applies && own.bits() != base.bits());
    if (unsure) return kUnsureProtection;
    return static_cast<std::uint8_t>(own.bits() | applied.bits() << 2 | merged.bits() << 4);
  }

  void begin_item(const xml::Event& tag, std::string_view local, bool opens) {
    switch (section_) {
      case Section::Fills:
        if (local == "fill") begin_fill_or_border(fills_, opens);
        break;
      case Section::Borders:
        if (local == "border") begin_fill_or_border(borders_, opens);
        break;
      case Section::CellStyleXfs:
      case Section::CellXfs:
        if (local == "xf") begin_format(tag, opens);
        break;
      case Section::CellStyles:
        if (local == "cellStyle") begin_cell_style(tag, opens);
        break;
      case Section::None:
        break;
    }
  }

  // The Normal cell style is the last cellStyle with builtinId "0"; one
  // whose builtinId is spelled otherwise but may read as 0 may be it too.
  void begin_cell_style(const xml::Event& tag, bool opens) {
    if (opens) depth_ = 1;
    std::string scratch;
    const std::optional<std::string_view> builtin = xml::attr_view(tag, "builtinId", scratch);
    if (!builtin) return;
    // One reader takes a Normal without xfId for no Normal at all, another
    // for cell style format 0: which format it is cannot be told.
    const std::uint32_t style = tag.attribute("xfId") ? id_attr(tag, "xfId") : kUnreadableId;
    if (*builtin == "0") {
      normal_style_ = style;
    } else if (typed::read_number(*builtin).value_or(0) == 0) {
      maybe_normal_styles_.push_back(style);
    }
  }

  // How the typeless-pattern reader may paint the cells a worksheet does
  // not write: unpainted without a Normal cell style.
  std::uint8_t unwritten_paint() const {
    std::uint8_t paint = normal_style_ ? paint_of_style(*normal_style_) : kUnpainted;
    for (const std::uint32_t style : maybe_normal_styles_) paint |= paint_of_style(style);
    return paint;
  }

  // A style that points nowhere, or that draws (a fill, a border), may be
  // painted either way: no format that draws nothing shows surely as it
  // does.
  std::uint8_t paint_of_style(std::uint32_t style) const {
    if (style >= cell_style_formats_.size() || !draws_nothing(cell_style_formats_[style])) return kEitherPaint;
    return paint_of(cell_style_formats_[style]);
  }

  // Of a format whose own fill draws nothing.
  std::uint8_t paint_of(const FormatIds& format) const {
    return fills_[format.fill].typeless ? kPainted : kUnpainted;
  }

  // A self-closing fill or border has nothing in it and so draws nothing.
  template <typename Entry>
  void begin_fill_or_border(std::vector<Entry>& list, bool opens) {
    if (!opens) {
      list.push_back(Entry{true});
      return;
    }
    depth_ = 1;
    visible_ = false;
    untyped_pattern_ = false;
    patterns_ = 0;
  }

  void begin_format(const xml::Event& tag, bool opens) {
    FormatIds ids;
    ids.fill = id_attr(tag, "fillId");
    ids.border = id_attr(tag, "borderId");
    ids.applies_protection = flag_attr(tag, "applyProtection", false);
    if (section_ == Section::CellXfs) {
      ids.style = id_attr(tag, "xfId");
      cell_formats_.push_back(ids);
    } else {
      cell_style_formats_.push_back(ids);
    }
    if (opens) depth_ = 1;
  }

  // A fill shows through a pattern or a gradient, a border through a line
  // style, whichever side it is on. Colours alone draw nothing, except in
  // a pattern fill without a pattern type: one reader fills the cell solid
  // with them, another leaves it empty. Of a format's alignment only
  // centring across the selection shows on a blank cell, through the text
  // of the cell beside it.
  void look_inside_item(const xml::Event& tag, std::string_view local) {
    if (section_ == Section::Fills) {
      if (local == "patternFill") {
        // Readers take one of several patterns, not all the same one: the
        // fill may draw.
        if (++patterns_ > 1) visible_ = true;
        if (draws(tag, "patternType")) visible_ = true;
        if (!tag.attribute("patternType")) untyped_pattern_ = true;
      } else if (local == "gradientFill" || (untyped_pattern_ && (local == "fgColor" || local == "bgColor"))) {
        visible_ = true;
      }
    } else if (section_ == Section::Borders) {
      if (draws(tag, "style")) visible_ = true;
    } else if (section_ == Section::CellStyles) {
      return;  // what a cell style holds is in its cell style format
    } else if (local == "alignment" && centers_across(tag)) {
      current_format().centers_across = true;
    } else if (local == "protection" && depth_ == 1) {
      const std::optional<bool> locked = flag_attr(tag, "locked", true);
      const std::optional<bool> hidden = flag_attr(tag, "hidden", false);
      current_format().protection = Protection{locked.value_or(true), hidden.value_or(false), !locked || !hidden};
    }
  }

  FormatIds& current_format() {
    return (section_ == Section::CellXfs ? cell_formats_ : cell_style_formats_).back();
  }

  static bool centers_across(const xml::Event& alignment) {
    std::string scratch;
    const std::optional<std::string_view> value = xml::attr_view(alignment, "horizontal", scratch);
    return value && *value == "centerContinuous";
  }

  void end_item() {
    if (section_ == Section::Fills) fills_.push_back(Fill{!visible_, !visible_ && untyped_pattern_});
    if (section_ == Section::Borders) borders_.push_back(!visible_);
  }

  bool draws_nothing(const FormatIds& ids) const {
    return !ids.centers_across && ids.fill < fills_.size() && fills_[ids.fill].draws_nothing &&
           ids.border < borders_.size() && borders_[ids.border];
  }

  Section section_ = Section::None;
  // 0 outside an item; the item's own start tag counts 1, every start tag
  // inside it one more.
  std::size_t depth_ = 0;
  bool visible_ = false;  // of the fill or border being read
  bool untyped_pattern_ = false;  // the fill being read has a patternFill without patternType
  std::size_t patterns_ = 0;  // patternFill elements in the fill being read

  std::vector<Fill> fills_;
  std::vector<bool> borders_;  // true: draws nothing
  std::vector<FormatIds> cell_style_formats_;
  std::vector<FormatIds> cell_formats_;
  std::optional<std::uint32_t> normal_style_;  // the cell style format of the Normal cell style
  std::vector<std::uint32_t> maybe_normal_styles_;
};

}  // namespace

std::optional<std::string> style_part_attr(const xml::Event& tag, std::string_view name) {
  return xml::attr(tag, name);
}

namespace {

// The four lists of the part; absent when it is not well-formed. End-tag
// names are checked: a part whose structure is not sound is not trusted to
// say what its formats draw. Comments are read leniently, as in the other
// streamed parts, since they cannot change what is drawn. A part that says
// it is not UTF-8 is not read at all.
std::optional<StyleLists> read_style_lists(std::string_view styles_xml) {
  xml::ReaderOptions options;
  options.check_comments = false;
  options.utf8_only = true;
  xml::Reader reader(styles_xml, options);
  StyleLists lists;
  for (;;) {
    const auto event = reader.next();
    if (!event.ok()) return std::nullopt;
    switch (event->kind()) {
      case xml::EventKind::StartTag:
      case xml::EventKind::EmptyTag:
        lists.on_tag(*event);
        break;
      case xml::EventKind::EndTag:
        lists.on_end_tag(*event);
        break;
      case xml::EventKind::EndOfInput:
        return lists;
      default:
        break;
    }
  }
}

}  // namespace

FormatSet invisible_cell_formats(std::string_view styles_xml) {
  const std::optional<StyleLists> lists = read_style_lists(styles_xml);
  return lists ? lists->invisible_formats() : FormatSet();
}

std::map<std::uint32_t, std::uint8_t> cell_protections(std::string_view styles_xml) {
  const std::optional<StyleLists> lists = read_style_lists(styles_xml);
  return lists ? lists->protection_codes() : std::map<std::uint32_t, std::uint8_t>();
}

Format0AsUnwritten format0_as_unwritten(std::string_view styles_xml) {
  const std::optional<StyleLists> lists = read_style_lists(styles_xml);
  return lists ? lists->format0_as_unwritten() : Format0AsUnwritten{};
}

FormatSet centred_cell_formats(std::string_view styles_xml) {
  const std::optional<StyleLists> lists = read_style_lists(styles_xml);
  return lists ? lists->centred_formats() : FormatSet();
}

}  // namespace korvane::styles
