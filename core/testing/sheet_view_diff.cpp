#include "testing/sheet_view_diff.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace korvane::testing {
namespace {

// Boundaries beyond which a part of the judgement is left out rather than
// walked: positions compared per row, and position-rule tests for the
// conditional formats.
constexpr std::uint64_t kMaxRowPositions = 20'000'000;
constexpr std::uint64_t kMaxRuleTests = 50'000'000;

std::string column_letters(std::uint32_t col) {
  std::string letters;
  while (col > 0) {
    const std::uint32_t c = col - 1;
    letters.insert(letters.begin(), static_cast<char>('A' + c % 26));
    col = c / 26;
  }
  return letters;
}

std::string position(std::uint32_t row, std::uint32_t col) { return column_letters(col) + std::to_string(row); }

std::string format_name(std::uint32_t style) {
  return style == kUnstyledViewStyle ? "the Normal style's format" : "format " + std::to_string(style);
}

std::string_view content_name(ViewContent content) {
  switch (content) {
    case ViewContent::None: return "nothing";
    case ViewContent::EmptyString: return "an empty string";
    case ViewContent::Value: return "a value";
  }
  return "?";
}

class Judge {
 public:
  Judge(const ReaderView& source, const ReaderView& copy, const ViewStyles& styles, const ViewAllowances& allowed)
      : source_(source), copy_(copy), styles_(styles), allowed_(allowed) {}

  ViewJudgement run() {
    other_content();
    dimension();
    merges();
    columns();
    rows();
    positions();
    conditional_formats();
    return std::move(judgement_);
  }

 private:
  void fault(std::string text) {
    if (judgement_.first_faults.size() < ViewJudgement::kReported) judgement_.first_faults.push_back(std::move(text));
    ++judgement_.faults;
  }

  void other_content() {
    const auto& a = source_.other;
    const auto& b = copy_.other;
    const auto [at_a, at_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (at_a == a.end() && at_b == b.end()) return;
    fault("other content differs at event " + std::to_string(at_a - a.begin()) + ": " +
          (at_a == a.end() ? std::string("(end)") : *at_a) + " vs " + (at_b == b.end() ? std::string("(end)") : *at_b));
  }

  // Readers that trust the dimension read no cell outside it: every cell
  // of the copy must lie inside the copy's, unless the source's cell there
  // lay outside the source's too (such readers never saw it).
  void dimension() {
    if (copy_.dimension.empty()) return;
    for (const auto& [at, cell] : copy_.cells) {
      const auto [row, col] = at;
      if (copy_.in_dimension(row, col)) continue;
      if (!source_.dimension.empty() && source_.cell_at(row, col) && !source_.in_dimension(row, col)) continue;
      fault(position(row, col) + " lies outside the copy's dimension");
    }
  }

  void merges() {
    if (source_.merges != copy_.merges) fault("merged ranges differ");
  }

  // Every start of a column run in either view, in every reading.
  std::vector<std::uint32_t> column_starts() const {
    std::set<std::uint32_t> starts;
    for (const ReaderView* view : {&source_, &copy_}) {
      for (const auto& [start, look] : view->columns) starts.insert(start);
      for (const auto& [start, look] : view->first_columns) starts.insert(start);
    }
    return {starts.begin(), starts.end()};
  }

  static std::string_view reading_note(ColumnReading reading) {
    return reading == ColumnReading::FirstDefinition ? " (first col of a column read)" : "";
  }

  void columns() {
    for (const std::uint32_t col : column_starts()) {
      for (const ColumnReading reading : kColumnReadings) {
        const ViewColumn& a = source_.column_at(col, reading);
        const ViewColumn& b = copy_.column_at(col, reading);
        if (source_.width_at(col, reading) != copy_.width_at(col, reading)) {
          fault("column " + column_letters(col) + " width " + (a.defined ? a.width : "default") + " becomes " +
                (b.defined ? b.width : "default") + std::string(reading_note(reading)));
          break;
        }
        if (a.hidden != b.hidden) {
          fault("column " + column_letters(col) + " hidden flag differs" + std::string(reading_note(reading)));
          break;
        }
      }
    }
  }

  // Each row either view writes, and the rows that neither writes.
  void rows() {
    std::set<std::uint32_t> numbers;
    for (const auto& [row, look] : source_.rows) numbers.insert(row);
    for (const auto& [row, look] : copy_.rows) numbers.insert(row);
    for (const std::uint32_t row : numbers) {
      const auto a = source_.rows.find(row);
      const auto b = copy_.rows.find(row);
      const std::string height_a = a != source_.rows.end() ? a->second.height : "";
      const std::string height_b = b != copy_.rows.end() ? b->second.height : "";
      if (source_.row_hidden(row) != copy_.row_hidden(row) || height_a != height_b) {
        fault("row " + std::to_string(row) + " height or hidden flag differs");
      }
    }
    if (source_.unwritten_rows_hidden != copy_.unwritten_rows_hidden) {
      fault("the rows that neither writes are hidden in one only");
    }
  }

  bool in_merge(std::uint32_t row, std::uint32_t col) const {
    return std::any_of(source_.merges.begin(), source_.merges.end(), [&](const ViewRect& r) { return r.holds(row, col); });
  }

  bool past_data(std::uint32_t row, std::uint32_t col) const {
    return row > source_.last_data_row || col > source_.last_data_col;
  }

  // Whether a reduction that ran exists for this difference of one position.
  bool allowed(std::uint32_t row, std::uint32_t col, std::uint32_t style_a, std::uint32_t style_b,
               ViewContent content_a, ViewContent content_b) const {
    const bool past = past_data(row, col);
    const bool string_gone = content_a == ViewContent::EmptyString && content_b == ViewContent::None;
    if (content_a != content_b && !(string_gone && (allowed_.empty_strings || (allowed_.paint_past_data && past)))) {
      return false;
    }
    if (style_a == style_b) return true;
    const bool both_plain = styles_.draws_nothing(style_a) && styles_.draws_nothing(style_b);
    if (allowed_.invisible_past_data && past && both_plain) return true;
    // Readers draw a merged range's borders and fill from the cells it
    // covers, so paint inside a merge stays wherever it lies.
    if (allowed_.paint_past_data && past && !styles_.carry_text.count(style_a) && !in_merge(row, col)) {
      // The position loses its own format: it draws nothing, or its paint
      // gives way to what its row or column gives. A format that drew
      // nothing over paint must not go, as the paint would show through.
      if (styles_.draws_nothing(style_b)) return true;
      if (!styles_.draws_nothing(style_a) && copy_.cell_at(row, col) == nullptr) return true;
    }
    if (string_gone && allowed_.empty_strings && allowed_.invisible_past_data && both_plain) return true;
    return false;
  }

  void compare_position(std::uint32_t row, std::uint32_t col) {
    const ViewCell* cell_a = source_.cell_at(row, col);
    const ViewCell* cell_b = copy_.cell_at(row, col);
    const ViewContent content_a = cell_a ? cell_a->content : ViewContent::None;
    const ViewContent content_b = cell_b ? cell_b->content : ViewContent::None;
    if (content_a == ViewContent::Value && content_b == ViewContent::Value && cell_a->value != cell_b->value) {
      fault(position(row, col) + " holds another value");
      return;
    }
    if (cell_a && styles_.centre_across.count(cell_a->style) && (!cell_b || cell_b->style != cell_a->style)) {
      fault(position(row, col) + " lays the text beside it across itself in the source, not in the copy");
      return;
    }
    // A column taken as full holds a cell at every position: one without a
    // source cell there stands for none that a real worksheet has, so what
    // it shows, protection included, is not judged.
    if (!cell_a && allowed_.assumed_full_columns.count(col) && content_a == content_b) return;
    for (const ColumnReading reading : kColumnReadings) {
      if (!compare_look(row, col, content_a, content_b, reading)) return;
    }
  }

  // What the position shows as one reading of the columns takes them;
  // false after a fault.
  bool compare_look(std::uint32_t row, std::uint32_t col, ViewContent content_a, ViewContent content_b,
                    ColumnReading reading) {
    const std::uint32_t style_a = styles_.shown(source_.style_at(row, col, reading));
    const std::uint32_t style_b = styles_.shown(copy_.style_at(row, col, reading));
    if (content_a == content_b && style_a == style_b) return true;
    if (source_.protected_sheet && styles_.protection_of(style_a) != styles_.protection_of(style_b)) {
      fault(position(row, col) + " is protected " + styles_.protection_of(style_a) + ", in the copy " +
            styles_.protection_of(style_b) + std::string(reading_note(reading)));
      return false;
    }
    if (allowed(row, col, style_a, style_b, content_a, content_b)) return true;
    fault(position(row, col) + " shows " + std::string(content_name(content_a)) + " in " + format_name(style_a) +
          ", the copy " + std::string(content_name(content_b)) + " in " + format_name(style_b) +
          std::string(reading_note(reading)));
    return false;
  }

  bool has_cell(std::uint32_t row, std::uint32_t col) const {
    return source_.cell_at(row, col) != nullptr || copy_.cell_at(row, col) != nullptr;
  }

  // Each run of columns, in a row, at one column without a cell in either
  // view (the cells themselves are compared one by one).
  void compare_row(std::uint32_t row, const std::vector<std::uint32_t>& starts) {
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::uint32_t last = i + 1 < starts.size() ? starts[i + 1] - 1 : kViewColumns;
      std::uint32_t col = starts[i];
      while (col <= last && has_cell(row, col)) ++col;
      if (col <= last) compare_position(row, col);
    }
  }

  void positions() {
    std::set<std::pair<std::uint32_t, std::uint32_t>> cells;
    for (const auto& [at, cell] : source_.cells) cells.insert(at);
    for (const auto& [at, cell] : copy_.cells) cells.insert(at);
    for (const auto& [row, col] : cells) compare_position(row, col);

    std::set<std::uint32_t> numbers;
    for (const auto& [row, look] : source_.rows) numbers.insert(row);
    for (const auto& [row, look] : copy_.rows) numbers.insert(row);
    for (const auto& [at, cell] : source_.cells) numbers.insert(at.first);
    for (const auto& [at, cell] : copy_.cells) numbers.insert(at.first);
    // One row that neither view mentions stands for all such rows.
    std::uint32_t free_row = 1;
    for (const std::uint32_t row : numbers) {
      if (row != free_row) break;
      ++free_row;
    }
    if (free_row <= kViewRows) numbers.insert(free_row);

    std::vector<std::uint32_t> starts = column_starts();
    for (const std::uint32_t col : allowed_.assumed_full_columns) {
      if (col >= 1 && col <= kViewColumns) starts.push_back(col);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (std::uint64_t{numbers.size()} * starts.size() > kMaxRowPositions) {
      judgement_.not_judged.push_back("row and column formats: too many rows times column runs");
      return;
    }
    for (const std::uint32_t row : numbers) compare_row(row, starts);
  }

  void conditional_formats() {
    std::set<std::uint32_t> row_starts{1}, col_starts{1};
    std::size_t ranges = 0;
    for (const ReaderView* view : {&source_, &copy_}) {
      for (const ViewRule& rule : view->rules) {
        ranges += rule.ranges.size();
        for (const ViewRect& rect : rule.ranges) {
          row_starts.insert(rect.first_row);
          if (rect.last_row < kViewRows) row_starts.insert(rect.last_row + 1);
          col_starts.insert(rect.first_col);
          if (rect.last_col < kViewColumns) col_starts.insert(rect.last_col + 1);
        }
      }
    }
    if (ranges == 0) return;
    const std::vector<std::optional<std::int64_t>> unread_ranks = unread_priority_ranks();
    const std::uint64_t tests = std::uint64_t{row_starts.size()} * col_starts.size() * ranges * 2 * unread_ranks.size();
    if (tests > kMaxRuleTests) {
      judgement_.not_judged.push_back("conditional formats: too many ranges");
      return;
    }
    for (const std::uint32_t row : row_starts) {
      for (const std::uint32_t col : col_starts) compare_rules(row, col, unread_ranks);
    }
  }

  // Where a priority that cannot be read may rank: readers disagree, so
  // before, between and after every written one (in half priorities, as
  // ReaderView::rules_at takes them). Only the default when none is unread.
  std::vector<std::optional<std::int64_t>> unread_priority_ranks() const {
    std::vector<std::optional<std::int64_t>> ranks{std::nullopt};
    std::set<std::int64_t> written;
    bool unread = false;
    for (const ReaderView* view : {&source_, &copy_}) {
      for (const ViewRule& rule : view->rules) {
        if (rule.priority) written.insert(2 * *rule.priority - 1);
        unread = unread || !rule.priority;
      }
    }
    if (unread) ranks.insert(ranks.end(), written.begin(), written.end());
    return ranks;
  }

  // Both readings of the rules over a position, for every rank an unread
  // priority may take.
  void compare_rules(std::uint32_t row, std::uint32_t col, const std::vector<std::optional<std::int64_t>>& ranks) {
    for (const auto& rank : ranks) {
      if (source_.rules_at(row, col, RuleOrder::Priority, rank) != copy_.rules_at(row, col, RuleOrder::Priority, rank)) {
        fault("the conditional formats over " + position(row, col) + " differ or apply in another order");
        return;
      }
      if (source_.rules_at(row, col, RuleOrder::Document, rank) != copy_.rules_at(row, col, RuleOrder::Document, rank)) {
        fault("the conditional formats over " + position(row, col) + " apply in another document order");
        return;
      }
    }
  }

  const ReaderView& source_;
  const ReaderView& copy_;
  const ViewStyles& styles_;
  const ViewAllowances& allowed_;
  ViewJudgement judgement_;
};

}  // namespace

std::string ViewJudgement::text() const {
  std::string text = std::to_string(faults) + " differences";
  for (const std::string& fault : first_faults) text += "\n  " + fault;
  if (faults > first_faults.size()) text += "\n  ...";
  for (const std::string& part : not_judged) text += "\n  not judged: " + part;
  return text;
}

ViewJudgement judge_views(const SheetView& source, const SheetView& copy, const ViewStyles& styles,
                          const ViewAllowances& allowed) {
  // The same fault seen by several readers is reported once, with their names.
  std::vector<std::pair<std::string, std::string>> reported;  // fault, readers
  ViewJudgement judgement;
  const std::size_t readers = std::min(source.readings.size(), copy.readings.size());
  for (std::size_t i = 0; i < readers; ++i) {
    const ViewJudgement own = Judge(source.readings[i], copy.readings[i], styles.as_read_by(i), allowed).run();
    judgement.faults += own.faults;
    const std::string name(kReaders[i].name);
    for (const std::string& fault : own.first_faults) {
      const auto same = std::find_if(reported.begin(), reported.end(), [&](const auto& r) { return r.first == fault; });
      if (same != reported.end()) {
        same->second += ", " + name;
      } else {
        reported.emplace_back(fault, name);
      }
    }
    for (const std::string& part : own.not_judged) {
      if (std::find(judgement.not_judged.begin(), judgement.not_judged.end(), part) == judgement.not_judged.end()) {
        judgement.not_judged.push_back(part);
      }
    }
  }
  for (const auto& [fault, names] : reported) {
    if (judgement.first_faults.size() < ViewJudgement::kReported) judgement.first_faults.push_back(names + ": " + fault);
  }
  return judgement;
}

ViewStyles ViewStyles::as_read_by(std::size_t reader) const {
  ViewStyles styles = *this;
  if (reader < render_nothing_by_reader.size()) styles.render_nothing = render_nothing_by_reader[reader];
  if (reader < format0_as_unstyled_by_reader.size()) styles.format0_as_unstyled = format0_as_unstyled_by_reader[reader];
  styles.render_nothing_by_reader.clear();
  styles.format0_as_unstyled_by_reader.clear();
  return styles;
}

}  // namespace korvane::testing
