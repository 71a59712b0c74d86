#include "testing/sheet_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "support/xml/xml_escape.h"
#include "support/xml/xml_reader.h"
#include "support/xml/xml_syntax.h"
#include "support/xml/xml_writer.h"

namespace korvane::testing {
namespace {

std::string_view local_of(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// An attribute's value as a reader takes it: references resolved, white
// space folded; the raw text when it does not resolve.
std::optional<std::string> value_of(const xml::Event& tag, std::string_view name) {
  const auto attribute = tag.attribute(name);
  if (!attribute) return std::nullopt;
  auto normalized = xml::normalize_attribute_value(attribute->raw_value);
  return normalized ? *normalized : std::string(attribute->raw_value);
}

// Digits only, no sign, no spaces, at most 2^32 - 1; leading zeros are
// no part of the value, however many.
std::optional<std::uint32_t> plain_number(std::string_view text) {
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFF'FFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), xml::is_xml_space);
}

// A typed value as the schema reads it: white space at either end dropped.
std::string_view collapsed(std::string_view text) {
  while (!text.empty() && blank(text.substr(0, 1))) text.remove_prefix(1);
  while (!text.empty() && blank(text.substr(text.size() - 1))) text.remove_suffix(1);
  return text;
}

// A priority as the schema's integer reads it: white space around it
// dropped, an optional sign, digits, within 32 bits.
std::optional<std::int64_t> priority_attribute(const xml::Event& tag) {
  const auto value = value_of(tag, "priority");
  if (!value) return std::nullopt;
  std::string_view text = collapsed(*value);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const auto magnitude = plain_number(text);
  if (!magnitude || *magnitude > (negative ? 0x8000'0000u : 0x7FFF'FFFFu)) return std::nullopt;
  return negative ? -std::int64_t{*magnitude} : std::int64_t{*magnitude};
}

// Whether some reader takes a sheetProtection element's sheet flag for
// true. Missing, it is false. Readers disagree on a value outside the
// schema's words (one takes " 0 " and "no" for true), so every value but
// "0" and "false" as written counts: the judge asks whether any reader
// locks the sheet.
bool sheet_flag_for_some_reader(const xml::Event& tag) {
  const auto value = value_of(tag, "sheet");
  return value && *value != "0" && *value != "false";
}

// Column letters A..XFD; 0 when they are not.
std::uint32_t column_number(std::string_view letters, RefLetters case_) {
  if (letters.empty() || letters.size() > 3) return 0;
  std::uint32_t col = 0;
  for (char c : letters) {
    if (case_ == RefLetters::EitherCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return 0;
    col = col * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
  }
  return col <= kViewColumns ? col : 0;
}

struct RefPart {
  std::uint32_t col = 0;  // 0: none written
  std::uint32_t row = 0;  // 0: none written
  bool valid = false;
};

// A1, A or 1, '$' ignored; rows and columns inside the grid.
RefPart ref_part(std::string_view text, RefLetters letters_case) {
  std::string plain;
  for (const char c : text) {
    if (c != '$') plain.push_back(c);
  }
  const auto digits = plain.find_first_of("0123456789");
  const std::string_view letters = std::string_view(plain).substr(0, std::min(digits, plain.size()));
  const std::string_view number = digits == std::string::npos ? std::string_view() : std::string_view(plain).substr(digits);
  RefPart part;
  if (!letters.empty()) {
    part.col = column_number(letters, letters_case);
    if (part.col == 0) return part;
  }
  if (!number.empty()) {
    const auto row = plain_number(number);
    if (!row || *row == 0 || *row > kViewRows) return part;
    part.row = *row;
  }
  part.valid = part.col != 0 || part.row != 0;
  return part;
}

std::optional<ViewRect> token_range(std::string_view token, RefLetters letters) {
  const auto colon = token.find(':');
  const RefPart first = ref_part(token.substr(0, colon), letters);
  const RefPart last = colon == std::string_view::npos ? first : ref_part(token.substr(colon + 1), letters);
  if (!first.valid || !last.valid) return std::nullopt;
  const bool cells = first.col && first.row && last.col && last.row;
  const bool whole_columns = colon != std::string_view::npos && first.col && last.col && !first.row && !last.row;
  const bool whole_rows = colon != std::string_view::npos && first.row && last.row && !first.col && !last.col;
  if (!cells && !whole_columns && !whole_rows) return std::nullopt;
  ViewRect rect;
  rect.first_row = whole_columns ? 1 : std::min(first.row, last.row);
  rect.last_row = whole_columns ? kViewRows : std::max(first.row, last.row);
  rect.first_col = whole_rows ? 1 : std::min(first.col, last.col);
  rect.last_col = whole_rows ? kViewColumns : std::max(first.col, last.col);
  return rect;
}

// A width as a number's shortest text, so that 9.140625 and 9.1406250 agree.
std::string width_text(const std::optional<std::string>& width) {
  if (!width) return "missing";
  const char* begin = width->c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin || *end != '\0' || !std::isfinite(value)) return "text " + *width;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// What a reader shows a column without a col at: defaultColWidth when it
// is a positive number; else baseColWidth digits (8 when missing or not a
// number up to 255) and 5 px of margins, rounded up to 8 px, in widths of
// 7 px digits, truncated to 1/256.
std::string default_width_text(const std::optional<std::string>& default_width,
                               const std::optional<std::string>& base_width) {
  if (default_width) {
    const std::string text = width_text(default_width);
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end != begin && *end == '\0' && value > 0) return text;
  }
  std::optional<std::uint32_t> base = base_width ? plain_number(*base_width) : std::nullopt;
  if (!base || *base > 255) base = 8;
  const std::uint32_t pixels = (*base * 7 + 5 + 7) / 8 * 8;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", std::floor(pixels / 7.0 * 256.0) / 256.0);
  return buffer;
}

// A tag with its attributes sorted and resolved, so that quoting and
// attribute order do not count.
std::string canonical_tag(const xml::Event& tag, std::string_view leave_out = {}) {
  std::vector<std::pair<std::string, std::string>> attributes;
  xml::AttributeIterator it = tag.attributes();
  while (auto next = it.next()) {
    if (!next->ok()) continue;
    const xml::Attribute& attribute = next->value();
    if (!leave_out.empty() && attribute.name == leave_out) continue;
    auto normalized = xml::normalize_attribute_value(attribute.raw_value);
    attributes.emplace_back(std::string(attribute.name),
                            normalized ? *normalized : std::string(attribute.raw_value));
  }
  std::sort(attributes.begin(), attributes.end());
  std::string text(tag.kind() == xml::EventKind::EmptyTag ? "empty " : "start ");
  text += tag.name();
  for (const auto& [name, value] : attributes) text += " " + name + "=\"" + value + "\"";
  return text;
}

std::string canonical_event(const xml::Event& event) {
  if (event.is_start_or_empty_tag()) return canonical_tag(event);
  std::string text(xml::kind_name(event.kind()));
  text += ' ';
  text += event.kind() == xml::EventKind::EndTag ? event.name() : event.raw();
  return text;
}

// Reads one worksheet into a view, event by event, as one reader does.
class ViewReader {
 public:
  ViewReader(ReaderView& view, const ReaderModel& reader) : view_(view), reader_(reader) {}

  std::string default_width() const { return default_width_text(default_width_, base_width_); }

  void take(const xml::Event& event) {
    const bool tag = event.is_start_or_empty_tag();
    const std::size_t depth = open_.size();
    if (skip_level_) {
      skip(event);
      return;
    }
    if (tag && region_ == Region::Other && misplaced(local_of(event.name())) &&
        (depth != 1 || region_of(local_of(event.name())) == Region::Other)) {
      // Cells, rows and column definitions out of place show nowhere.
      if (event.kind() == xml::EventKind::StartTag) {
        skip_level_ = depth;
        open_.emplace_back(local_of(event.name()));
      }
      return;
    }
    if (tag) {
      open_tag(event, depth);
      if (event.kind() == xml::EventKind::StartTag) open_.emplace_back(local_of(event.name()));
      return;
    }
    if (event.kind() == xml::EventKind::EndTag) {
      if (!open_.empty()) open_.pop_back();
      close_tag(event, open_.size());
      return;
    }
    content(event);
  }

 private:
  enum class Region : std::uint8_t { Other, SheetData, Cols, Format, Merges, Dimension };

  void open_tag(const xml::Event& tag, std::size_t depth) {
    const std::string_view local = local_of(tag.name());
    if (depth == 1) {
      if (local == "sheetFormatPr") {
        default_width_ = value_of(tag, "defaultColWidth");
        base_width_ = value_of(tag, "baseColWidth");
        view_.unwritten_rows_hidden = reader_.zero_height_hides_unwritten_rows && flag_attribute(tag, "zeroHeight");
      }
      if (local == "sheetProtection" && sheet_flag_for_some_reader(tag)) view_.protected_sheet = true;
      region_ = region_of(local);
      if (region_ == Region::Dimension) dimension(tag);
      if (region_ == Region::Format) rule_ranges_ = view_ranges(value_of(tag, "sqref").value_or(""));
      if (region_ == Region::Other) view_.other.push_back(canonical_event(tag));
      if (tag.kind() == xml::EventKind::EmptyTag) region_ = Region::Other;
      return;
    }
    if (depth == 0) {
      view_.other.push_back(canonical_event(tag));
      return;
    }
    switch (region_) {
      case Region::Other: view_.other.push_back(canonical_event(tag)); break;
      case Region::SheetData: sheet_data_tag(tag, local, depth); break;
      case Region::Cols:
        if (depth == 2 && local == "col") column(tag);
        break;
      case Region::Format: rule_tag(tag, local, depth); break;
      case Region::Merges:
        if (depth == 2 && local == "mergeCell") {
          const std::string ref = value_of(tag, "ref").value_or("");
          for (const ViewRect& rect : view_ranges(ref, RefLetters::EitherCase)) view_.merges.insert(rect);
        }
        break;
      case Region::Dimension: break;
    }
  }

  // The first dimension element of the worksheet is the one readers take.
  void dimension(const xml::Event& tag) {
    if (dimension_read_) return;
    dimension_read_ = true;
    view_.dimension = view_ranges(value_of(tag, "ref").value_or(""));
  }

  void close_tag(const xml::Event& tag, std::size_t depth) {
    switch (region_) {
      case Region::Other: view_.other.push_back(canonical_event(tag)); break;
      case Region::SheetData:
        if (cell_ && in_shown_child()) cell_text_ += canonical_event(tag) + "\n";
        if (cell_ && depth == 3) end_cell();
        break;
      case Region::Format:
        if (!rule_ && depth >= 2) format_extra_ += canonical_event(tag) + "\n";
        if (rule_ && depth >= 3) rule_->body += canonical_event(tag) + "\n";
        if (rule_ && depth == 2) end_rule();
        if (depth == 1) end_format();
        break;
      default: break;
    }
    if (depth == 1) region_ = Region::Other;
  }

  void content(const xml::Event& event) {
    const bool markup_space = event.kind() == xml::EventKind::Text && blank(event.raw());
    switch (region_) {
      case Region::Other:
        if (event.kind() == xml::EventKind::Text) {
          other_text(event.raw());
        } else {
          view_.other.push_back(canonical_event(event));
        }
        break;
      case Region::SheetData:
        if (cell_ && open_.size() >= 4) {
          if (in_shown_child()) cell_text_ += canonical_event(event) + "\n";
          if (in_value() && event.kind() != xml::EventKind::Comment &&
              event.kind() != xml::EventKind::ProcessingInstruction && !(markup_space && in_string_markup())) {
            value_length_ += event.raw().size() + (event.kind() == xml::EventKind::Reference ? 1 : 0);
          }
        }
        break;
      case Region::Format:
        if (rule_ && !markup_space) rule_->body += canonical_event(event) + "\n";
        if (!rule_ && !markup_space && event.kind() != xml::EventKind::Comment &&
            event.kind() != xml::EventKind::ProcessingInstruction) {
          format_extra_ += canonical_event(event) + "\n";
        }
        break;
      default: break;
    }
  }

  static bool misplaced(std::string_view local) {
    return local == "row" || local == "c" || local == "col" || local == "cols" || local == "sheetData" ||
           local == "dimension";
  }

  void skip(const xml::Event& event) {
    if (event.kind() == xml::EventKind::StartTag) open_.emplace_back(local_of(event.name()));
    if (event.kind() != xml::EventKind::EndTag) return;
    if (!open_.empty()) open_.pop_back();
    if (open_.size() == *skip_level_) skip_level_.reset();
  }

  static Region region_of(std::string_view local) {
    if (local == "sheetData") return Region::SheetData;
    if (local == "cols") return Region::Cols;
    if (local == "conditionalFormatting") return Region::Format;
    if (local == "mergeCells") return Region::Merges;
    if (local == "dimension") return Region::Dimension;
    return Region::Other;
  }

  // Text left where an element that shows nowhere was left out runs
  // together with the text around it; white space does not show.
  void other_text(std::string_view raw) {
    std::string text;
    for (const char c : raw) {
      if (!xml::is_xml_space(c)) text.push_back(c);
    }
    if (text.empty()) return;
    if (!view_.other.empty() && view_.other.back().starts_with("text ")) {
      view_.other.back() += text;
    } else {
      view_.other.push_back("text " + text);
    }
  }

  // Inside a child of the open cell: its formula, value or inline string,
  // which it shows, or data beside them, which readers keep with it.
  bool in_shown_child() const { return open_.size() >= 5; }

  // Inside an inline string of the open cell but outside its t elements,
  // where white space is markup.
  bool in_string_markup() const {
    return open_.size() >= 5 && open_[4] == "is" && std::find(open_.begin() + 5, open_.end(), "t") == open_.end();
  }

  // Inside a v, or anywhere inside an is, of the open cell.
  bool in_value() const {
    return open_.size() >= 5 && (open_[4] == "v" || open_[4] == "is");
  }

  void sheet_data_tag(const xml::Event& tag, std::string_view local, std::size_t depth) {
    if (depth == 2 && local == "row") {
      row(tag);
      return;
    }
    if (depth == 3 && local == "c" && open_[2] == "row") {
      start_cell(tag);
      if (tag.kind() == xml::EventKind::EmptyTag) end_cell();
      return;
    }
    if (cell_ && depth >= 4) {
      cell_text_ += canonical_tag(tag) + "\n";
      if (depth == 4 && local == "f") formula_ = true;
      if (depth == 4 && (local == "v" || local == "is")) value_element_ = true;
      if (depth == 4 && local != "f" && local != "v" && local != "is") extension_ = true;
    }
  }

  void row(const xml::Event& tag) {
    // A row without a readable number follows the one before it.
    const auto number = number_attribute(tag, "r");
    row_ = number ? *number : last_row_ + 1;
    last_row_ = row_;
    next_col_ = 1;
    if (row_ == 0 || row_ > kViewRows) return;
    ViewRow look;
    if (flag_attribute(tag, "customFormat")) look.style = style_attribute(tag, "s");
    look.hidden = flag_attribute(tag, "hidden");
    look.height = value_of(tag, "ht").value_or("");
    view_.rows[row_] = look;
  }

  void start_cell(const xml::Event& tag) {
    std::uint32_t col = next_col_;
    std::uint32_t row = row_;
    if (const auto ref = value_of(tag, "r")) {
      const RefPart part = ref_part(*ref, RefLetters::EitherCase);
      if (part.valid && part.col && part.row && ref->find('$') == std::string::npos) {
        col = part.col;
        row = part.row;
      }
    }
    next_col_ = col + 1;
    cell_.emplace();
    cell_->style = style_attribute(tag, "s");
    cell_position_ = {row, col};
    cell_text_ = "type " + value_of(tag, "t").value_or("n") + "\n";
    formula_ = value_element_ = extension_ = false;
    value_length_ = 0;
  }

  void end_cell() {
    const auto [row, col] = cell_position_;
    if (formula_ || extension_ || (value_element_ && value_length_ > 0)) {
      cell_->content = ViewContent::Value;
      cell_->value = std::move(cell_text_);
      view_.last_data_row = std::max(view_.last_data_row, row);
      view_.last_data_col = std::max(view_.last_data_col, col);
    } else if (value_element_) {
      cell_->content = ViewContent::EmptyString;
    }
    // Positions outside the grid show nowhere; a later cell at the same
    // position replaces an earlier one.
    if (row >= 1 && row <= kViewRows && col >= 1 && col <= kViewColumns) view_.cells[cell_position_] = *cell_;
    cell_.reset();
    cell_text_.clear();
  }

  void column(const xml::Event& tag) {
    auto min = number_attribute(tag, "min");
    auto max = number_attribute(tag, "max");
    if (reader_.unread_column_bound_takes_the_other && tag.attribute("min") && tag.attribute("max")) {
      if (!min) min = max;
      if (!max) max = min;
    }
    if (!min || !max || *min > *max || *min > kViewColumns) return;
    ViewColumn look;
    look.defined = true;
    look.width = width_text(value_of(tag, "width"));
    look.hidden = flag_attribute(tag, "hidden");
    look.style = style_attribute(tag, "style");
    const std::uint32_t last = std::min(*max, kViewColumns);
    // Read from column A on where it starts at 0, even one that ends there.
    paint_columns(view_.columns, std::max<std::uint32_t>(*min, 1), std::max<std::uint32_t>(last, 1), look, true);
    if (*min >= 1) paint_columns(view_.first_columns, *min, last, look, false);
  }

  // `override`: a later col replaces an earlier one where they overlap;
  // otherwise it gives its look only to columns that no col defined yet.
  static void paint_columns(std::map<std::uint32_t, ViewColumn>& runs, std::uint32_t first, std::uint32_t last,
                            const ViewColumn& look, bool override) {
    const auto split = [&runs](std::uint32_t at) {
      if (at > kViewColumns || runs.count(at)) return;
      auto before = std::prev(runs.upper_bound(at));
      runs[at] = before->second;
    };
    split(first);
    split(last + 1);
    for (auto it = runs.find(first); it != runs.end() && it->first <= last; ++it) {
      if (override || !it->second.defined) it->second = look;
    }
  }

  void rule_tag(const xml::Event& tag, std::string_view local, std::size_t depth) {
    if (depth == 2 && local == "cfRule") {
      rule_.emplace();
      rule_->ranges = rule_ranges_;
      rule_->priority = priority_attribute(tag);
      rule_->order = view_.rules.size();
      rule_->element = formats_;
      rule_->body = canonical_tag(tag, "priority") + "\n";
      if (tag.kind() == xml::EventKind::EmptyTag) end_rule();
      return;
    }
    if (rule_ && depth >= 3) {
      rule_->body += canonical_tag(tag) + "\n";
    } else if (!rule_) {
      format_extra_ += canonical_tag(tag) + "\n";
    }
  }

  // What the element holds besides its rules (an extension list, text) is
  // data of the element over its ranges: it stands among the worksheet's
  // other content, so that losing it or stretching it over other ranges
  // shows.
  void end_format() {
    if (!format_extra_.empty()) {
      std::string ranges;
      for (const ViewRect& r : rule_ranges_) {
        ranges += " " + std::to_string(r.first_row) + "," + std::to_string(r.first_col) + ":" +
                  std::to_string(r.last_row) + "," + std::to_string(r.last_col);
      }
      view_.other.push_back("conditional format over" + ranges + " holds\n" + format_extra_);
    }
    format_extra_.clear();
    ++formats_;
  }

  void end_rule() {
    view_.rules.push_back(std::move(*rule_));
    rule_.reset();
  }

  // A number attribute as the reader takes it; none where it is missing or
  // does not read.
  std::optional<std::uint32_t> number_attribute(const xml::Event& tag, std::string_view name) const {
    const auto value = value_of(tag, name);
    return value ? read_index(*value, reader_.numbers) : std::nullopt;
  }

  bool flag_attribute(const xml::Event& tag, std::string_view name) const {
    const auto value = value_of(tag, name);
    return value && read_flag(*value, reader_.flags);
  }

  // 0 where missing. A style that does not read stays a mark of its own:
  // the modelled readers show the default format, but a reader beyond
  // them may take it for any format.
  std::uint32_t style_attribute(const xml::Event& tag, std::string_view name) const {
    if (!tag.attribute(name)) return 0;
    return number_attribute(tag, name).value_or(kUnreadViewStyle);
  }

  ReaderView& view_;
  const ReaderModel& reader_;
  std::vector<std::string> open_;  // local names of the open elements
  std::optional<std::size_t> skip_level_;  // inside an element left out, opened at this depth
  Region region_ = Region::Other;
  std::uint32_t row_ = 0, last_row_ = 0, next_col_ = 1;
  std::optional<ViewCell> cell_;
  std::pair<std::uint32_t, std::uint32_t> cell_position_;
  std::string cell_text_;
  bool formula_ = false, value_element_ = false;
  bool extension_ = false;  // a child other than f, v and is: data of its own
  std::size_t value_length_ = 0;
  std::vector<ViewRect> rule_ranges_;
  std::optional<ViewRule> rule_;
  std::string format_extra_;  // of the open conditionalFormatting element, beside its rules
  std::size_t formats_ = 0;   // conditionalFormatting elements of the worksheet closed so far
  std::optional<std::string> default_width_, base_width_;  // of sheetFormatPr
  bool dimension_read_ = false;
};

}  // namespace

std::vector<ViewRect> view_ranges(std::string_view text, RefLetters letters) {
  std::vector<ViewRect> ranges;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto start = text.find_first_not_of(" \t\r\n", at);
    if (start == std::string_view::npos) break;
    const auto end = std::min(text.find_first_of(" \t\r\n", start), text.size());
    if (const auto range = token_range(text.substr(start, end - start), letters)) ranges.push_back(*range);
    at = end;
  }
  return ranges;
}

Result<SheetView> SheetView::read(std::string_view xml) {
  // Spreadsheet programs refuse a document holding a control character
  // that XML 1.0 does not allow, so such a worksheet shows nothing at all.
  const auto forbidden = std::find_if(xml.begin(), xml.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
  });
  if (forbidden != xml.end()) return Error::invalid_package("worksheet view: a character that XML does not allow");
  SheetView views;
  for (const ReaderModel& reader : kReaders) {
    auto view = ReaderView::read(xml, reader);
    if (!view) return view.take_error();
    views.readings.push_back(std::move(*view));
  }
  return views;
}

Result<ReaderView> ReaderView::read(std::string_view xml, const ReaderModel& model) {
  ReaderView view;
  ViewReader reader(view, model);
  xml::Reader events(xml, xml::ReaderOptions::worksheet());
  while (true) {
    auto event = events.next();
    if (!event) return Error::invalid_package("worksheet view: " + event.error().text);
    if (event->kind() == xml::EventKind::EndOfInput) break;
    reader.take(*event);
  }
  view.default_width = reader.default_width();
  return view;
}

const ViewCell* ReaderView::cell_at(std::uint32_t row, std::uint32_t col) const {
  const auto it = cells.find({row, col});
  return it == cells.end() ? nullptr : &it->second;
}

const ViewColumn& ReaderView::column_at(std::uint32_t col, ColumnReading reading) const {
  const auto& runs = reading == ColumnReading::LastDefinition ? columns : first_columns;
  return std::prev(runs.upper_bound(col))->second;
}

const std::string& ReaderView::width_at(std::uint32_t col, ColumnReading reading) const {
  const ViewColumn& column = column_at(col, reading);
  return column.defined ? column.width : default_width;
}

std::uint32_t ReaderView::style_at(std::uint32_t row, std::uint32_t col, ColumnReading reading) const {
  if (const ViewCell* cell = cell_at(row, col)) return cell->style;
  const auto found = rows.find(row);
  if (found != rows.end() && found->second.style) return *found->second.style;
  const ViewColumn& column = column_at(col, reading);
  return column.defined ? column.style : kUnstyledViewStyle;
}

bool ReaderView::in_dimension(std::uint32_t row, std::uint32_t col) const {
  return std::any_of(dimension.begin(), dimension.end(), [&](const ViewRect& r) { return r.holds(row, col); });
}

bool ReaderView::row_hidden(std::uint32_t row) const {
  const auto found = rows.find(row);
  return found == rows.end() ? unwritten_rows_hidden : found->second.hidden;
}

std::vector<std::string> ReaderView::rules_at(std::uint32_t row, std::uint32_t col, RuleOrder order,
                                              std::optional<std::int64_t> unread_rank) const {
  std::vector<const ViewRule*> applying;
  for (const ViewRule& rule : rules) {
    if (std::any_of(rule.ranges.begin(), rule.ranges.end(), [&](const ViewRect& r) { return r.holds(row, col); })) {
      applying.push_back(&rule);
    }
  }
  const auto rank = [&](const ViewRule* rule) {
    return rule->priority ? 2 * *rule->priority : unread_rank.value_or(std::numeric_limits<std::int64_t>::max());
  };
  std::stable_sort(applying.begin(), applying.end(), [&](const ViewRule* a, const ViewRule* b) {
    if (order == RuleOrder::Document && a->element != b->element) return a->element < b->element;
    return rank(a) != rank(b) ? rank(a) < rank(b) : a->order < b->order;
  });
  // A rule that already applied changes nothing when it applies again.
  std::vector<std::string> bodies;
  for (const ViewRule* rule : applying) {
    if (std::find(bodies.begin(), bodies.end(), rule->body) == bodies.end()) bodies.push_back(rule->body);
  }
  return bodies;
}

}  // namespace korvane::testing
