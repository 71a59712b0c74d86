// Which cell formats draw nothing on an empty cell, read from the styles
// part with this file's own rules: a fill paints when it has a pattern
// other than none or a gradient, a border when any of its parts has a
// style other than none; a format draws nothing when neither its own fill
// and border nor those of the cell style it is based on paint. Centred
// across the selection and fill alignment carry a neighbour's text. A
// format's protection is read as its own protection element, and as that
// of its cell style where it has none.
#include <optional>
#include <vector>

#include "support/xml/xml_escape.h"
#include "support/xml/xml_reader.h"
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

std::uint32_t id_of(const xml::Event& tag, std::string_view name) {
  const std::string text = value_of(tag, name);
  std::uint64_t value = 0;
  if (text.empty() || text.size() > 10) return 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value > 0xFFFF'FFFFu ? 0 : static_cast<std::uint32_t>(value);
}

// A protection element as written: locked and formula shown unless it
// says otherwise in the schema's words for true and false.
struct Protection {
  bool locked = true, hidden = false;
  std::string text() const { return std::string(locked ? "locked" : "unlocked") + (hidden ? " hidden" : ""); }
};

std::optional<bool> truth_of(const xml::Event& tag, std::string_view name) {
  std::string text = value_of(tag, name);
  text.erase(0, text.find_first_not_of(" \t\r\n"));
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  return std::nullopt;
}

struct Format {
  std::uint32_t fill = 0, border = 0, base = 0;
  bool carries_text = false;
  bool centres_across = false;
  std::optional<Protection> protection;
};

class StylesReader {
 public:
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
      if (plain) styles.render_nothing.insert(index);
    }
    return styles;
  }

 private:
  void tag(const xml::Event& tag, std::size_t depth) {
    const std::string_view local = local_of(tag.name());
    if (section_.empty()) {
      if (local == "fills" || local == "borders" || local == "cellStyleXfs" || local == "cellXfs") {
        if (tag.kind() == xml::EventKind::StartTag) {
          section_ = std::string(local);
          section_depth_ = depth;
        }
      }
      return;
    }
    const bool item = depth == section_depth_ + 1;
    if (section_ == "fills") {
      if (item) fills_paint_.push_back(false);
      else if (!fills_paint_.empty() && ((local == "patternFill" && !value_of(tag, "patternType").empty() &&
                                          value_of(tag, "patternType") != "none") ||
                                         local == "gradientFill")) {
        fills_paint_.back() = true;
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
      protection.locked = truth_of(tag, "locked").value_or(true);
      protection.hidden = truth_of(tag, "hidden").value_or(false);
      list.back().protection = protection;
    }
  }

  bool plain_fill(std::uint32_t id) const { return id < fills_paint_.size() && !fills_paint_[id]; }
  bool plain_border(std::uint32_t id) const { return id < borders_paint_.size() && !borders_paint_[id]; }

  std::string section_;
  std::size_t section_depth_ = 0;
  std::vector<bool> fills_paint_, borders_paint_;
  std::vector<Format> bases_, formats_;
};

}  // namespace

ViewStyles ViewStyles::read(std::string_view styles_xml) {
  StylesReader reader;
  xml::Reader events(styles_xml);
  while (true) {
    const std::size_t depth = events.depth();
    auto event = events.next();
    if (!event || event->kind() == xml::EventKind::EndOfInput) break;
    reader.take(*event, depth);
  }
  return reader.result();
}

}  // namespace korvane::testing
