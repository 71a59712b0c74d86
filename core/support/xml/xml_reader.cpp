#include "support/xml/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "support/short_bytes.h"
#include "support/text.h"
#include "support/xml/xml_encoding.h"
#include "support/xml/xml_names.h"
#include "support/xml/xml_syntax.h"

namespace korvane::xml {
namespace {

// The steps of the usual events are folded into next(), which then reads
// such an event without a call of its own: the calls' prologues cost more
// than most events' bytes.
#define KORVANE_READER_HOT [[gnu::always_inline]] inline

// The texts of failures are made out of line ([[gnu::cold]]), so that the
// code that reads every event saves few registers and builds no strings.

[[gnu::cold]] XmlError syntax_error(std::string_view what) {
  return XmlError{XmlError::Kind::Syntax, "syntax error: " + std::string(what)};
}

[[gnu::cold]] XmlError ill_formed(std::string_view what) {
  return XmlError{XmlError::Kind::IllFormed, "ill-formed document: " + std::string(what)};
}

[[gnu::cold]] XmlError tag_not_closed() { return syntax_error("tag not closed: `>` not found before end of input"); }

[[gnu::cold]] XmlError value_not_closed(char quote) {
  return syntax_error(std::string("attribute value not closed: `") + quote + "` not found before end of input");
}

[[gnu::cold]] XmlError event_too_large() {
  return XmlError{XmlError::Kind::TooLarge, "event too large: more than the reader may hold for one event"};
}

[[gnu::cold]] XmlError nested_too_deep() {
  return XmlError{XmlError::Kind::TooDeep, "nested too deep: more elements open than the reader may track"};
}

[[gnu::cold]] XmlError not_a_name() { return syntax_error("a tag's name holds a character that XML names cannot"); }

[[gnu::cold]] XmlError reference_not_closed() {
  return ill_formed("entity or character reference not closed: `;` not found before end of input");
}

// Bytes looked at one by one before a search goes to memchr.
constexpr std::size_t kQuickScan = 32;

// The bytes that end a run inside a tag outside quoted values.
constexpr auto kTagDelimiter = [] {
  std::array<bool, 256> table{};
  table['>'] = table['"'] = table['\''] = true;
  return table;
}();

// The bytes that can end a start tag's name: white space, or a byte that
// ends the tag or belongs to an attribute (which makes the name unusable).
constexpr auto kNameStop = [] {
  std::array<bool, 256> table{};
  table[' '] = table['\t'] = table['\n'] = table['\r'] = true;
  table['>'] = table['"'] = table['\''] = table['='] = true;
  return table;
}();

// A target of exactly "xml" makes an instruction the XML declaration.
bool is_declaration(std::string_view content) {
  return content.starts_with("xml") && (content.size() == 3 || is_xml_space(content[3]));
}

enum class PrefixMatch { Yes, Partial, No };

// Whether bytes start with keyword; Partial when they are a shorter prefix.
PrefixMatch match_keyword(std::string_view bytes, std::string_view keyword, bool ignore_case) {
  const std::size_t n = std::min(bytes.size(), keyword.size());
  for (std::size_t i = 0; i < n; ++i) {
    char a = bytes[i], b = keyword[i];
    if (ignore_case && a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
    if (a != b) return PrefixMatch::No;
  }
  return n == keyword.size() ? PrefixMatch::Yes : PrefixMatch::Partial;
}

// Element names are mostly a byte or three: copied and compared here, they
// cost less than the calls to memcpy and memcmp would.
KORVANE_READER_HOT void copy_name(char* to, std::string_view name) {
  if (name.size() > 16) {
    std::memcpy(to, name.data(), name.size());
    return;
  }
  for (const char c : name) *to++ = c;
}

KORVANE_READER_HOT bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() > 16) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// max_depth, or no cap at all: one comparison per opened element either way.
std::size_t depth_cap(const ReaderOptions& options) {
  return options.max_depth == 0 ? std::numeric_limits<std::size_t>::max() : options.max_depth;
}

}  // namespace

ReaderOptions ReaderOptions::metadata() {
  ReaderOptions options;
  options.resolve_namespaces = true;
  return options;
}

ReaderOptions ReaderOptions::worksheet() {
  ReaderOptions options;
  options.check_end_names = false;
  options.check_comments = false;
  options.skip_byte_order_mark = false;
  options.utf8_only = true;
  return options;
}

Reader::Reader(std::string_view text, ReaderOptions options)
    : options_(options), data_(text.data()), end_(text.size()), input_ended_(true),
      depth_cap_(depth_cap(options)) {}

Reader::Reader(InputStream& stream, ReaderOptions options)
    : options_(options), stream_(&stream), buffer_(new char[kStreamChunk]), capacity_(kStreamChunk),
      data_(buffer_.get()),
      event_cap_(options.max_event_bytes == 0 ? std::numeric_limits<std::uint64_t>::max() : options.max_event_bytes),
      depth_cap_(depth_cap(options)) {}

Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;
Reader::~Reader() = default;

XmlResult<Event> Reader::next() {
  // The usual event needs none of next_with_care: this call then passes
  // straight on.
  if (!plain_next_) [[unlikely]] return next_with_care();
  // No discard_consumed here: with every byte consumed, read_event refills,
  // and the refill drops the consumed bytes itself.
  // The result is built once, here: the steps below leave the event in
  // event_ and any failure in error_.
  if (!read_capped_event()) [[unlikely]] return *error_;
  return event_;
}

bool Reader::next_if_same(const Event& expected, std::string_view bytes) {
  // Only where next() would go straight to reading, and only within the
  // bytes already buffered (one more for a text, whose end is the next
  // byte): no read, and so no failure, can happen here.
  const std::size_t size = bytes.size();
  if (!plain_next_ || options_.resolve_namespaces || size == 0 || available() < size) return false;
  // Where the expected event's raw text starts in its bytes; a raw text
  // that does not lie within them wraps round to a large offset.
  const std::size_t raw_start =
      reinterpret_cast<std::uintptr_t>(expected.raw().data()) - reinterpret_cast<std::uintptr_t>(bytes.data());
  if (raw_start > size || expected.raw().size() > size - raw_start || size > event_cap_) return false;
  const char* at = current();
  if (!same_short_bytes(at, bytes.data(), size)) return false;
  // The same bytes make the same event: a tag ends at its own '>', a text
  // at the byte after it, which must start markup here too. What opening or
  // closing the element checks is checked first, so that a failure is left
  // to next().
  const std::string_view name(at + raw_start, expected.name_length());
  switch (expected.kind()) {
    case EventKind::Text:
      if (available() == size || (at[size] != '<' && at[size] != '&')) return false;
      break;
    case EventKind::EmptyTag:
      break;
    case EventKind::StartTag:
      if (depth_ >= depth_cap_) return false;
      break;
    case EventKind::EndTag:
      if (depth_ == 0 || (options_.check_end_names && !same_name(innermost_name(), name))) return false;
      break;
    default:
      return false;
  }
  finish_named(expected.kind(), raw_start, expected.raw().size(), expected.name_length(), size);
  if (expected.kind() == EventKind::StartTag) return open_element(name);
  if (expected.kind() == EventKind::EndTag) return close_element(name);
  return true;
}

XmlResult<Event> Reader::next_with_care() {
  if (error_) return *error_;
  if (pop_scope_on_next_) {
    namespaces_.pop();
    pop_scope_on_next_ = false;
  }
  if (finished_) {
    event_bytes_ = {};
    return Event();
  }
  discard_consumed();
  if (!(started_ ? read_capped_event() : read_first_event())) return *error_;
  plain_next_ = !error_ && !pop_scope_on_next_ && !finished_ && started_;
  return event_;
}

bool Reader::read_first_event() {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  const bool at_head = position() == 0;
  bool kept_mark = false;
  if (at_head) {
    ensure(4);  // the longest mark that names an encoding
    const std::string_view head(current(), available());
    if (options_.utf8_only) {
      if (std::optional<XmlError> foreign = foreign_encoding_mark(head)) return fail(*foreign);
    }
    if (head.starts_with(kUtf8Mark)) {
      if (options_.skip_byte_order_mark) {
        begin_ += kUtf8Mark.size();
      } else {
        kept_mark = true;
      }
    }
  }
  const bool read = read_capped_event();
  // A kept mark is delivered on its own when markup follows it: the
  // declaration, if any, is the next event and still to be checked.
  if (kept_mark && read && event_.raw() == kUtf8Mark) return true;
  started_ = true;
  if (options_.utf8_only && read && event_.kind() == EventKind::Declaration) {
    if (std::optional<XmlError> foreign = foreign_declared_encoding(event_)) return fail(*foreign);
  }
  return read;
}

KORVANE_READER_HOT bool Reader::read_capped_event() {
  const std::uint64_t start = position();
  const bool read = read_event();
  // An event that ended inside the buffer may still be longer than the cap,
  // and that failure is the one reported even when a check after its end
  // failed too.
  if (position() - start > event_cap_) [[unlikely]] return fail(event_too_large());
  return read;
}

KORVANE_READER_HOT bool Reader::read_event() {
  if (available() == 0 && !refill()) {
    if (read_error_) return fail(*read_error_);
    finished_ = true;
    plain_next_ = false;
    event_ = Event();
    event_bytes_ = {};
    return true;
  }
  const char first = current()[0];
  if (first == '&') return read_reference();
  if (first != '<') return read_text();
  if (!ensure(2)) return fail_at_end(tag_not_closed());
  switch (current()[1]) {
    case '!': return read_bang();
    case '?': return read_instruction();
    case '/': return read_end_tag();
    default: return read_start_tag();
  }
}

KORVANE_READER_HOT bool Reader::read_text() {
  std::size_t scanned = 1;  // the first byte is neither '<' nor '&'
  for (;;) {
    const char* bytes = current();
    const std::size_t size = available();
    // Most texts of a worksheet are a few bytes long: look at those directly
    // and leave longer runs to memchr.
    const std::size_t quick_end = std::min(size, scanned + kQuickScan);
    for (std::size_t i = scanned; i < quick_end; ++i) {
      if (bytes[i] == '<' || bytes[i] == '&') return finish_named(EventKind::Text, 0, i, 0, i);
    }
    scanned = quick_end;
    const void* lt = std::memchr(bytes + scanned, '<', size - scanned);
    const std::size_t limit = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - bytes) : size;
    const void* amp = std::memchr(bytes + scanned, '&', limit - scanned);
    const std::size_t stop = amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - bytes) : limit;
    if (stop < size) return finish_named(EventKind::Text, 0, stop, 0, stop);
    scanned = size;
    if (!refill()) {
      if (read_error_) return fail(*read_error_);
      return finish_named(EventKind::Text, 0, size, 0, size);
    }
  }
}

bool Reader::read_reference() {
  std::size_t scanned = 1;
  for (;;) {
    const char* bytes = current();
    const std::size_t size = available();
    for (std::size_t i = scanned; i < size; ++i) {
      const char c = bytes[i];
      if (c == ';') return finish(EventKind::Reference, 1, i - 1, i + 1);
      if (c == '<' || c == '&') return fail(reference_not_closed());
    }
    scanned = size;
    if (!refill()) return fail_at_end(reference_not_closed());
  }
}

bool Reader::read_bang() {
  static constexpr std::string_view kComment = "<!--";
  static constexpr std::string_view kCData = "<![CDATA[";
  static constexpr std::string_view kDocType = "<!DOCTYPE";
  const bool complete = ensure(kCData.size());
  if (!complete && read_error_) return fail(*read_error_);
  const std::string_view head(current(), std::min(available(), kCData.size()));
  const PrefixMatch comment = match_keyword(head, kComment, false);
  if (comment == PrefixMatch::Yes) return read_comment();
  const PrefixMatch cdata = match_keyword(head, kCData, false);
  if (cdata == PrefixMatch::Yes) return read_cdata();
  const PrefixMatch doctype = match_keyword(head, kDocType, true);
  if (doctype == PrefixMatch::Yes) return read_doctype();
  // Only an input that ends early leaves a keyword half-read.
  if (head.size() > 2) {
    if (comment == PrefixMatch::Partial) return fail(syntax_error("comment not closed: `-->` not found before end of input"));
    if (cdata == PrefixMatch::Partial) return fail(syntax_error("CDATA not closed: `]]>` not found before end of input"));
    if (doctype == PrefixMatch::Partial) return fail(syntax_error("DOCTYPE not closed: `>` not found before end of input"));
  }
  return fail(syntax_error("unknown or missed symbol in markup"));
}

bool Reader::read_comment() {
  static constexpr std::size_t kOpen = 4;  // "<!--"
  std::size_t scanned = kOpen;
  for (;;) {
    const std::string_view bytes(current(), available());
    const std::size_t close = bytes.find("-->", scanned);
    if (close != std::string_view::npos) {
      const std::string_view content = bytes.substr(kOpen, close - kOpen);
      if (options_.check_comments && (content.find("--") != std::string_view::npos || content.ends_with('-'))) {
        return fail(ill_formed("forbidden string `--` was found in a comment"));
      }
      return finish(EventKind::Comment, kOpen, close - kOpen, close + 3);
    }
    scanned = std::max(kOpen, bytes.size() - std::min<std::size_t>(bytes.size(), 2));
    if (!refill()) return fail_at_end(syntax_error("comment not closed: `-->` not found before end of input"));
  }
}

bool Reader::read_cdata() {
  static constexpr std::size_t kOpen = 9;  // "<![CDATA["
  std::size_t scanned = kOpen;
  for (;;) {
    const std::string_view bytes(current(), available());
    const std::size_t close = bytes.find("]]>", scanned);
    if (close != std::string_view::npos) return finish(EventKind::CData, kOpen, close - kOpen, close + 3);
    scanned = std::max(kOpen, bytes.size() - std::min<std::size_t>(bytes.size(), 2));
    if (!refill()) return fail_at_end(syntax_error("CDATA not closed: `]]>` not found before end of input"));
  }
}

bool Reader::read_doctype() {
  static constexpr std::size_t kKeyword = 7;  // "DOCTYPE" after "<!"
  std::size_t i = 2 + kKeyword;
  std::size_t depth = 0;  // of "[" ... "]", the internal subset
  for (;;) {
    const char* bytes = current();
    const std::size_t size = available();
    for (; i < size; ++i) {
      const char c = bytes[i];
      if (c == '[') {
        ++depth;
      } else if (c == ']') {
        if (depth > 0) --depth;
      } else if (c == '>' && depth == 0) {
        const std::string_view raw(bytes + 2, i - 2);
        if (skip_xml_space(raw, kKeyword) == raw.size()) {
          return fail(ill_formed("`<!DOCTYPE>` declaration does not contain a name of a document type"));
        }
        return finish(EventKind::DocType, 2, i - 2, i + 1);
      }
    }
    if (!refill()) return fail_at_end(syntax_error("DOCTYPE not closed: `>` not found before end of input"));
  }
}

bool Reader::read_instruction() {
  static constexpr std::size_t kOpen = 2;  // "<?"
  std::size_t scanned = kOpen;
  for (;;) {
    const std::string_view bytes(current(), available());
    const std::size_t close = bytes.find("?>", scanned);
    if (close != std::string_view::npos) {
      const std::string_view content = bytes.substr(kOpen, close - kOpen);
      const EventKind kind = is_declaration(content) ? EventKind::Declaration : EventKind::ProcessingInstruction;
      return finish(kind, kOpen, close - kOpen, close + 2);
    }
    scanned = std::max(kOpen, bytes.size() - std::min<std::size_t>(bytes.size(), 1));
    if (!refill()) {
      const std::string_view content(current() + kOpen, available() - kOpen);
      return fail_at_end(syntax_error(is_declaration(content)
                                          ? "XML declaration not closed: `?>` not found before end of input"
                                          : "processing instruction not closed: `?>` not found before end of input"));
    }
  }
}

KORVANE_READER_HOT bool Reader::read_end_tag() {
  static constexpr std::size_t kOpen = 2;  // "</"
  std::size_t scanned = kOpen;
  for (;;) {
    const char* bytes = current();
    const std::size_t size = available();
    std::size_t close = scanned;
    const std::size_t quick_end = std::min(size, scanned + kQuickScan);
    while (close < quick_end && bytes[close] != '>') ++close;
    if (close == quick_end && close < size) {
      const void* gt = std::memchr(bytes + close, '>', size - close);
      close = gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - bytes) : size;
    }
    if (close < size) {
      const std::size_t name_length = end_tag_name_length(std::string_view(bytes + kOpen, close - kOpen));
      if (!is_name(std::string_view(bytes + kOpen, name_length))) return fail(not_a_name());
      finish_named(EventKind::EndTag, kOpen, close - kOpen, name_length, close + 1);
      if (!close_element(event_.name())) return false;
      if (options_.resolve_namespaces) leave_scope_on_next();
      return true;
    }
    scanned = size;
    if (!refill()) return fail_at_end(tag_not_closed());
  }
}

KORVANE_READER_HOT bool Reader::read_start_tag() {
  std::size_t i = 1;
  // Where the element's name stops, found in the same walk: 0 until then.
  std::size_t name_stop = 0;
  char quote = 0;  // the quote of the attribute value being read, if any
  for (;;) {
    const char* bytes = current();
    const std::size_t size = available();
    if (name_stop == 0) {
      while (i < size && !kNameStop[static_cast<unsigned char>(bytes[i])]) ++i;
      if (i < size) name_stop = i;
    }
    while (i < size) {
      if (quote != 0) {
        while (i < size && bytes[i] != quote) ++i;
        if (i == size) break;
        quote = 0;
        ++i;
        continue;
      }
      while (i < size && !kTagDelimiter[static_cast<unsigned char>(bytes[i])]) ++i;
      if (i == size) break;
      if (bytes[i] == '>') return take_start_tag(i, name_stop);
      quote = bytes[i++];
    }
    if (!refill()) return fail_at_end(quote != 0 ? value_not_closed(quote) : tag_not_closed());
  }
}

KORVANE_READER_HOT bool Reader::take_start_tag(std::size_t close, std::size_t name_stop) {
  const char* bytes = current();
  const bool empty = close > 1 && bytes[close - 1] == '/';
  const EventKind kind = empty ? EventKind::EmptyTag : EventKind::StartTag;
  const std::size_t raw_length = close - 1 - (empty ? 1 : 0);
  // `< a>` or `<>` names no element. The name runs to the first white
  // space, or to the end of the raw text.
  const char stop = bytes[name_stop];
  const bool named = stop != '"' && stop != '\'' && stop != '=';
  const std::size_t name_length = named ? std::min(name_stop - 1, raw_length) : 0;
  if (name_length == 0) return fail(syntax_error("unknown or missed symbol in markup"));
  // Nor can a quote, '=', '<' or the like stand in a name: taking such a
  // tag would let a byte-level edit of its attributes turn it into other
  // markup.
  if (!is_name(std::string_view(bytes + 1, name_length))) return fail(not_a_name());
  finish_named(kind, 1, raw_length, name_length, close + 1);
  if (options_.resolve_namespaces) {
    if (auto pushed = namespaces_.push(event_.raw(), event_.name_length()); !pushed.ok()) {
      return fail(pushed.take_error());
    }
    if (empty) leave_scope_on_next();
  }
  return empty || open_element(event_.name());
}

KORVANE_READER_HOT bool Reader::finish(EventKind kind, std::size_t raw_start, std::size_t raw_length,
                                       std::size_t consumed) {
  event_ = Event(kind, std::string_view(current() + raw_start, raw_length));
  event_bytes_ = std::string_view(current(), consumed);
  begin_ += consumed;
  return true;
}

KORVANE_READER_HOT bool Reader::finish_named(EventKind kind, std::size_t raw_start, std::size_t raw_length,
                                             std::size_t name_length, std::size_t consumed) {
  event_ = Event(kind, std::string_view(current() + raw_start, raw_length), name_length);
  event_bytes_ = std::string_view(current(), consumed);
  begin_ += consumed;
  return true;
}

[[gnu::cold]] bool Reader::fail(XmlError error) {
  error_ = std::move(error);
  plain_next_ = false;
  return false;
}

void Reader::leave_scope_on_next() {
  pop_scope_on_next_ = true;
  plain_next_ = false;
}

[[gnu::cold]] bool Reader::fail_unopened_close(std::string_view name) {
  return fail(ill_formed("close tag `</" + text::excerpt(name) + ">` does not match any open tag"));
}

[[gnu::cold]] bool Reader::fail_mismatched_close(std::string_view name) {
  return fail(ill_formed("expected `</" + text::excerpt(innermost_name()) + ">`, but `</" + text::excerpt(name) +
                         ">` was found"));
}

[[gnu::cold]] bool Reader::fail_too_deep() { return fail(nested_too_deep()); }

void Reader::grow_open_names(std::size_t needed) { open_names_.resize(std::max(needed, 2 * open_names_.size())); }

KORVANE_READER_HOT std::string_view Reader::innermost_name() const {
  std::size_t length = 0;
  const char* length_bytes = open_names_.data() + open_names_used_ - sizeof length;
  std::memcpy(&length, length_bytes, sizeof length);
  return std::string_view(length_bytes - length, length);
}

bool Reader::fail_at_end(XmlError error) { return fail(read_error_ ? *read_error_ : std::move(error)); }

KORVANE_READER_HOT bool Reader::open_element(std::string_view name) {
  if (depth_ >= depth_cap_) [[unlikely]] return fail_too_deep();
  ++depth_;
  if (options_.check_end_names) {
    // Each open name is followed by its length, so that the innermost one
    // is found from the end without a second container.
    const std::size_t length = name.size();
    const std::size_t needed = open_names_used_ + length + sizeof length;
    if (needed > open_names_.size()) [[unlikely]] grow_open_names(needed);
    char* end = open_names_.data() + open_names_used_;
    copy_name(end, name);
    std::memcpy(end + length, &length, sizeof length);
    open_names_used_ = needed;
  }
  return true;
}

KORVANE_READER_HOT bool Reader::close_element(std::string_view name) {
  if (depth_ == 0) [[unlikely]] return fail_unopened_close(name);
  --depth_;
  if (options_.check_end_names) {
    const std::string_view expected = innermost_name();
    if (!same_name(expected, name)) [[unlikely]] return fail_mismatched_close(name);
    open_names_used_ -= expected.size() + sizeof(std::size_t);
  }
  return true;
}

bool Reader::ensure(std::size_t bytes) {
  while (available() < bytes) {
    if (!refill()) return false;
  }
  return true;
}

KORVANE_READER_HOT void Reader::discard_consumed() {
  if (stream_ != nullptr && begin_ == end_) {
    base_offset_ += begin_;
    begin_ = end_ = 0;
  }
}

bool Reader::refill() {
  if (input_ended_) return false;
  char* buffer = buffer_.get();
  if (begin_ > 0) {
    // Keep only the event being read, at the front.
    std::memmove(buffer, buffer + begin_, end_ - begin_);
    base_offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  // Everything buffered belongs to the unfinished event, which will take at
  // least that many bytes: past the cap it fails here rather than grow the
  // buffer toward the size of the input.
  if (options_.max_event_bytes != 0 && end_ > options_.max_event_bytes) {
    read_error_ = event_too_large();
    input_ended_ = true;
    return false;
  }
  // Grow when the event being read fills most of the buffer, so that reads
  // stay large and an event of any size fits.
  if (capacity_ - end_ < kStreamChunk / 4) {
    const std::size_t capacity = capacity_ * 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    std::memcpy(grown.get(), buffer, end_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
    buffer = buffer_.get();
    data_ = buffer;
  }
  for (;;) {
    auto read = stream_->read(std::span<char>(buffer + end_, capacity_ - end_));
    if (!read.ok()) {
      read_error_ = XmlError{XmlError::Kind::Io, "I/O error: " + read.error().text};
      input_ended_ = true;
      return false;
    }
    if (*read == 0) {
      input_ended_ = true;
      return false;
    }
    end_ += *read;
    return true;
  }
}

#undef KORVANE_READER_HOT

}  // namespace korvane::xml
