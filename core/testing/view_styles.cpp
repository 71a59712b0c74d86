// Which cell formats draw nothing on an empty cell, read from the styles
// part with this file's own rules, once per modelled reader
// (testing/reader_models.h): a fill paints when it has a pattern other
// than none (any text but "none", the empty one included), a colour
// without a pattern for a reader that paints it, or a gradient; a border
// when any of its parts has a style other than none; a format draws
// nothing when neither its own fill and border nor those of the cell style
// it is based on paint, and, for a reader that fills a pattern without a
// type or colour white, when its own fill is white exactly where the
// Normal cell style's is. Of several patternFill elements in one fill the
// last counts. Ids are read as the reader reads numbers; one that does not
// read names the first fill, border or style. Centred across the selection
// and fill alignment carry a neighbour's text. A format's protection is
// read as its own protection element, and as that of its cell style where
// it has none, its flags as the reader reads flags.
//
// A position that no cell, row or column styles shows the Normal cell
// style's format (plain without a Normal, or where its xfId is missing or
// does not read): fill, border and protection. Format 0 stands for it
// where it draws nothing exactly where that format draws nothing, or is
// based on it with its very fill and border, and protects alike.
#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "support/xml/xml_escape.h"
#include "support/xml/xml_reader.h"
#include "testing/reader_models.h"
#include "testing/sheet_view_diff.h"

namespace korvane::testing {
namespace {

std::string_view local_of(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string value_of(const xml::Event& tag, std::string_view name) {
  const auto attribute = tag.attribute(name);
  if (!attribute) return {};
  auto normalized = xml::normalize_attribute_value(attribute->raw_value);
  return normalized ? *normalized : std::string(attribute->raw_value);
}

// A protection element as read: locked and formula shown unless a flag
// says otherwise.
struct Protection {
  bool locked = true, hidden = false;
  std::string text() const { return std::string(locked ? "locked" : "unlocked") + (hidden ? " hidden" : ""); }
};

// A fill as its last patternFill and any gradient give it.
struct Fill {
  bool pattern_paints = false;
  bool typeless = false;  // its patternFill has no patternType
  bool gradient = false;
};

struct Format {
  std::uint32_t fill = 0, border = 0, base = 0;
  bool carries_text = false;
  bool centres_across = false;
  std::optional<Protection> protection;
};

class StylesReader {
 public:
  explicit StylesReader(const ReaderModel& reader) : reader_(reader) {}

  void take(const xml::Event& event, std::size_t depth_before) {
    if (event.is_start_or_empty_tag()) {
      tag(event, depth_before);
    } else if (event.kind() == xml::EventKind::EndTag && depth_before == section_depth_ + 1) {
      section_.clear();
    }
  }

  ViewStyles result() const {
    ViewStyles styles;
    for (std::size_t i = 0; i < formats_.size(); ++i) {
      const Format& format = formats_[i];
      const auto index = static_cast<std::uint32_t>(i);
      if (format.carries_text) styles.carry_text.insert(index);
      if (format.centres_across) styles.centre_across.insert(index);
      const Protection own = format.protection.value_or(Protection{});
      const Protection base = format.base < bases_.size() ? bases_[format.base].protection.value_or(Protection{})
                                                          : Protection{};
      const std::string readings = own.text() + "/" + (format.protection ? own : base).text();
      if (readings != ViewStyles::kPlainProtection) styles.protection[index] = readings;
      bool plain = plain_fill(format.fill) && plain_border(format.border);
      if (format.base < bases_.size()) {
        plain = plain && plain_fill(bases_[format.base].fill) && plain_border(bases_[format.base].border);
      }
      if (reader_.typeless_pattern_paints_white) plain = plain && white_fill(format.fill) == unwritten_white();
      if (plain) styles.render_nothing.insert(index);
    }
    read_unstyled(styles);
    return styles;
  }

 private:
  // How a position that nothing styles shows, under kUnstyledViewStyle,
  // and whether format 0 shows the same.
  void read_unstyled(ViewStyles& styles) const {
    const Format* normal = this->normal();
    const Protection protection = normal ? normal->protection.value_or(Protection{}) : Protection{};
    const std::string readings = protection.text() + "/" + protection.text();
    if (readings != ViewStyles::kPlainProtection) styles.protection[kUnstyledViewStyle] = readings;
    const bool plain = !normal || (plain_fill(normal->fill) && plain_border(normal->border));
    if (plain) styles.render_nothing.insert(kUnstyledViewStyle);
    if (formats_.empty()) {
      styles.format0_as_unstyled = false;
      return;
    }
    const Format& format0 = formats_.front();
    const bool same_ids = normal && format0.base == *normal_ && format0.fill == normal->fill &&
                          format0.border == normal->border && !format0.carries_text;
    const bool both_plain = plain && styles.render_nothing.count(0) && !format0.carries_text;
    styles.format0_as_unstyled =
        (same_ids || both_plain) && styles.protection_of(0) == styles.protection_of(kUnstyledViewStyle);
  }

  void tag(const xml::Event& tag, std::size_t depth) {
    const std::string_view local = local_of(tag.name());
    if (section_.empty()) {
      if (local == "fills" || local == "borders" || local == "cellStyleXfs" || local == "cellXfs" ||
          local == "cellStyles") {
        if (tag.kind() == xml::EventKind::StartTag) {
          section_ = std::string(local);
          section_depth_ = depth;
        }
      }
      return;
    }
    const bool item = depth == section_depth_ + 1;
    if (section_ == "cellStyles") {
      if (item && local == "cellStyle" && tag.attribute("builtinId") && value_of(tag, "builtinId") == "0") {
        normal_ = read_index(value_of(tag, "xfId"), reader_.numbers);
        if (!tag.attribute("xfId")) normal_.reset();
      }
      return;
    }
    if (section_ == "fills") {
      if (item) {
        fills_.emplace_back();
        pattern_missing_ = false;
      } else if (!fills_.empty()) {
        read_fill_child(tag, local);
      }
    } else if (section_ == "borders") {
      if (item) borders_paint_.push_back(false);
      else if (!borders_paint_.empty() && !value_of(tag, "style").empty() && value_of(tag, "style") != "none") {
        borders_paint_.back() = true;
      }
    } else if (item && local == "xf") {
      Format format;
      format.fill = id_of(tag, "fillId");
      format.border = id_of(tag, "borderId");
      format.base = id_of(tag, "xfId");
      (section_ == "cellXfs" ? formats_ : bases_).push_back(format);
    } else if (section_ == "cellXfs" && local == "alignment" && !formats_.empty()) {
      const std::string horizontal = value_of(tag, "horizontal");
      if (horizontal == "centerContinuous" || horizontal == "fill") formats_.back().carries_text = true;
      if (horizontal == "centerContinuous") formats_.back().centres_across = true;
    }
    if (local == "protection" && depth == section_depth_ + 2 && (section_ == "cellXfs" || section_ == "cellStyleXfs")) {
      std::vector<Format>& list = section_ == "cellXfs" ? formats_ : bases_;
      if (list.empty()) return;
      Protection protection;
      protection.locked = !tag.attribute("locked") || read_flag(value_of(tag, "locked"), reader_.flags);
      protection.hidden = tag.attribute("hidden") && read_flag(value_of(tag, "hidden"), reader_.flags);
      list.back().protection = protection;
    }
  }

  // What an element inside a fill makes it paint: a pattern other than
  // none, a colour given where the pattern is missing (for a reader that
  // then paints), a gradient. A later patternFill replaces an earlier one.
  void read_fill_child(const xml::Event& tag, std::string_view local) {
    Fill& fill = fills_.back();
    if (local == "gradientFill") {
      fill.gradient = true;
    } else if (local == "patternFill") {
      const auto pattern = tag.attribute("patternType");
      pattern_missing_ = !pattern;
      fill.typeless = !pattern;
      fill.pattern_paints = pattern && value_of(tag, "patternType") != "none";
    } else if (pattern_missing_ && reader_.colour_without_pattern_paints && (local == "fgColor" || local == "bgColor")) {
      fill.pattern_paints = true;
    }
  }

  // An id as the reader reads it; the first of its kind where it does not.
  std::uint32_t id_of(const xml::Event& tag, std::string_view name) const {
    return read_index(value_of(tag, name), reader_.numbers).value_or(0);
  }

  bool plain_fill(std::uint32_t id) const {
    return id < fills_.size() && !fills_[id].pattern_paints && !fills_[id].gradient;
  }
  // A fill that a reader of typeless patterns fills white.
  bool white_fill(std::uint32_t id) const { return plain_fill(id) && fills_[id].typeless; }
  // The format of the Normal cell style; none where it names no format.
  const Format* normal() const { return normal_ && *normal_ < bases_.size() ? &bases_[*normal_] : nullptr; }
  bool unwritten_white() const { return normal() && white_fill(normal()->fill); }
  bool plain_border(std::uint32_t id) const { return id < borders_paint_.size() && !borders_paint_[id]; }

  const ReaderModel& reader_;
  std::string section_;
  std::size_t section_depth_ = 0;
  bool pattern_missing_ = false;  // the last patternFill has no patternType
  std::vector<Fill> fills_;
  std::vector<bool> borders_paint_;
  std::optional<std::uint32_t> normal_;  // the Normal cell style's format
  std::vector<Format> bases_, formats_;
};

ViewStyles read_as(std::string_view styles_xml, const ReaderModel& model) {
  StylesReader reader(model);
  xml::Reader events(styles_xml);
  while (true) {
    const std::size_t depth = events.depth();
    auto event = events.next();
    if (!event || event->kind() == xml::EventKind::EndOfInput) break;
    reader.take(*event, depth);
  }
  return reader.result();
}

}  // namespace

ViewStyles ViewStyles::read(std::string_view styles_xml) {
  std::vector<ViewStyles> readings;
  for (const ReaderModel& reader : kReaders) readings.push_back(read_as(styles_xml, reader));
  ViewStyles styles = readings.front();
  for (const ViewStyles& reading : readings) {
    styles.render_nothing_by_reader.push_back(reading.render_nothing);
    styles.format0_as_unstyled_by_reader.push_back(reading.format0_as_unstyled);
    styles.format0_as_unstyled = styles.format0_as_unstyled && reading.format0_as_unstyled;
    std::set<std::uint32_t> common;
    std::set_intersection(styles.render_nothing.begin(), styles.render_nothing.end(), reading.render_nothing.begin(),
                          reading.render_nothing.end(), std::inserter(common, common.end()));
    styles.render_nothing = std::move(common);
  }
  // A format's protection as each reader reads it, where they differ.
  std::set<std::uint32_t> protected_formats;
  for (const ViewStyles& reading : readings) {
    for (const auto& [format, text] : reading.protection) protected_formats.insert(format);
  }
  for (const std::uint32_t format : protected_formats) {
    std::string texts;
    bool agree = true;
    for (const ViewStyles& reading : readings) {
      const std::string text = reading.protection_of(format);
      agree = agree && text == readings.front().protection_of(format);
      texts += (texts.empty() ? "" : " | ") + text;
    }
    styles.protection[format] = agree ? readings.front().protection_of(format) : texts;
  }
  return styles;
}

}  // namespace korvane::testing
