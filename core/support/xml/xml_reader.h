// The XML pull reader: delivers one event at a time from a text in memory
// or from a stream, without building a tree.
//
// Both modes deliver identical events for identical bytes, however a stream
// splits them. Events borrow the reader's buffer until the next call of
// next(); take an OwnedEvent to keep one.
//
// Reader error texts (XmlError::text):
//   "syntax error: " + "unknown or missed symbol in markup",
//     "processing instruction not closed: `?>` not found before end of input",
//     "XML declaration not closed: `?>` not found before end of input",
//     "comment not closed: `-->` not found before end of input",
//     "DOCTYPE not closed: `>` not found before end of input",
//     "CDATA not closed: `]]>` not found before end of input",
//     "tag not closed: `>` not found before end of input",
//     "attribute value not closed: `'` not found before end of input" (or `"`)
//   "ill-formed document: " + "expected `</A>`, but `</B>` was found",
//     "close tag `</B>` does not match any open tag",
//     "forbidden string `--` was found in a comment",
//     "entity or character reference not closed: `;` not found before end of input",
//     "`<!DOCTYPE>` declaration does not contain a name of a document type"
//   the namespace texts of NamespaceScopes::push (when resolving namespaces)
//   "I/O error: " + the stream's own text (stream mode)
//   "event too large: more than the reader may hold for one event"
//     (XmlError::Kind::TooLarge, stream mode with max_event_bytes)
//   "XML encoding other than UTF-8 (UTF-16)" and the like
//     (XmlError::Kind::Encoding, with utf8_only: xml_encoding.h)
// After an error every further call returns the same error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/streams.h"
#include "support/xml/xml_error.h"
#include "support/xml/xml_event.h"
#include "support/xml/xml_namespaces.h"

namespace korvane::xml {

struct ReaderOptions {
  // An end tag must name the innermost open element. An end tag while
  // nothing is open is an error whatever this says.
  bool check_end_names = true;
  // A comment must not contain "--" (nor end with "-").
  bool check_comments = true;
  // Track namespace scopes (resolve_element / resolve_attribute).
  bool resolve_namespaces = false;
  // Skip a UTF-8 byte-order mark at the very start. When false it is
  // delivered as (the start of) a text event, so that writing the events
  // back reproduces it.
  bool skip_byte_order_mark = true;
  // Stream mode: the most bytes one event may take, its markup included
  // (a tag from '<' to '>', a text up to the '<' or '&' after it); a longer
  // one fails with XmlError::Kind::TooLarge, however the stream splits it,
  // and the buffer never grows much past the cap. 0: no cap.
  std::size_t max_event_bytes = 0;
  // The most elements open at once; one more fails with
  // XmlError::Kind::TooDeep. It bounds what checking end names holds.
  // 0: no cap.
  std::size_t max_depth = 0;
  // Refuse, before the first event, input that says it is not UTF-8: a
  // UTF-16 or UTF-32 head, or a leading XML declaration that names another
  // encoding (xml_encoding.h). Without it such input is read as UTF-8 and
  // fails, if at all, for a reason that misleads.
  bool utf8_only = false;

  // Strict reading of package metadata: every check, namespaces resolved.
  static ReaderOptions metadata();
  // The worksheet and streamed-part passes: end names and comments not
  // checked, namespaces not tracked, a byte-order mark kept, UTF-8 only.
  // (The strict metadata read checks encodings itself, with its own texts.)
  static ReaderOptions worksheet();
};

class Reader {
 public:
  // Bytes read from the stream per refill.
  static constexpr std::size_t kStreamChunk = 8192;

  // Over a text in memory, which must outlive the reader.
  explicit Reader(std::string_view text, ReaderOptions options = {});
  // Over a stream (e.g. a ZIP member), which must outlive the reader.
  explicit Reader(InputStream& stream, ReaderOptions options = {});
  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;
  ~Reader();

  // The next event; EndOfInput at the end (again on every later call).
  XmlResult<Event> next();

  // Reads the next event as next() would, but only when its input bytes
  // are exactly `bytes`, the input bytes of `expected` (an event of another
  // reader with the same options, and its event_bytes()), and then returns
  // true: the event read is then equal to `expected`. Returns false and
  // reads nothing otherwise, and also whenever telling would need more
  // input, or the event is not a tag or text: next() then reads it, with
  // every check. A proof that walks two inputs side by side matches most
  // events this way, with one comparison of bytes instead of a second walk.
  bool next_if_same(const Event& expected, std::string_view bytes);

  // Bytes of input consumed so far: the offset just past the last event.
  std::uint64_t position() const { return base_offset_ + begin_; }
  // Elements open after the last event.
  std::size_t depth() const { return depth_; }
  // The input bytes of the last event, its markup included: what writing
  // the event back gives (append_event in xml_writer.h), borrowed like the
  // event. Empty for EndOfInput.
  std::string_view event_bytes() const { return event_bytes_; }

  // Prefix resolution in the scope of the last event (a start or empty tag's
  // own declarations included; an end tag's scope is dropped on the next
  // read). Only with ReaderOptions::resolve_namespaces.
  ResolvedName resolve_element(std::string_view qualified_name) const {
    return namespaces_.resolve_element(qualified_name);
  }
  ResolvedName resolve_attribute(std::string_view qualified_name) const {
    return namespaces_.resolve_attribute(qualified_name);
  }

 private:
  // The steps below read one event into event_ and return true, or record
  // the failure in error_ (returned again by next()) and return false.
  // next() when an error, a scope to leave, the end or the start needs
  // looking at.
  XmlResult<Event> next_with_care();
  // The first event (and, after a UTF-8 byte-order mark kept as an event of
  // its own, the second), with the encoding checks of utf8_only and the
  // mark skipped when the options say so.
  bool read_first_event();
  bool read_capped_event();
  bool read_event();
  bool read_text();
  bool read_reference();
  bool read_bang();
  bool read_instruction();
  bool read_end_tag();
  bool read_start_tag();
  // `name_stop`: where the walk over the tag found the first byte that ends
  // or spoils the element's name.
  bool take_start_tag(std::size_t close, std::size_t name_stop);
  bool read_comment();
  bool read_cdata();
  bool read_doctype();
  // The event whose raw text is [raw_start, raw_start + raw_length) of the
  // current bytes; consumes `consumed` bytes.
  bool finish(EventKind kind, std::size_t raw_start, std::size_t raw_length, std::size_t consumed);
  // The same for an event whose name length the caller already knows.
  bool finish_named(EventKind kind, std::size_t raw_start, std::size_t raw_length, std::size_t name_length,
                    std::size_t consumed);
  bool fail(XmlError error);
  // The failures of an end tag that closes no open element, and of one that
  // does not close the innermost.
  bool fail_unopened_close(std::string_view name);
  bool fail_mismatched_close(std::string_view name);
  bool fail_too_deep();
  // Makes room for at least `needed` bytes of open names.
  void grow_open_names(std::size_t needed);
  // The innermost open element's name, when end names are checked.
  std::string_view innermost_name() const;
  // Drops the last event's namespace scope at the next read.
  void leave_scope_on_next();
  // The error for input that ended inside an event: the stream's failure
  // when a read failed, else the given error.
  bool fail_at_end(XmlError error);
  // False after recording the error (returned again by next()).
  bool open_element(std::string_view name);
  bool close_element(std::string_view name);

  // The unconsumed bytes of the current event onwards.
  const char* current() const { return data_ + begin_; }
  std::size_t available() const { return end_ - begin_; }
  // Makes at least `bytes` bytes available from the event start when the
  // input has them; false when the input ends first. Only in stream mode
  // does it read; it may move the buffer.
  bool ensure(std::size_t bytes);
  // Reads at least one more byte; false at the end of the input.
  bool refill();
  void discard_consumed();

  ReaderOptions options_;
  InputStream* stream_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // stream mode only
  std::size_t capacity_ = 0;
  const char* data_ = nullptr;
  std::size_t begin_ = 0;  // start of the current event in data_
  std::size_t end_ = 0;    // end of the valid bytes in data_
  std::uint64_t base_offset_ = 0;  // input offset of data_[0]
  // Stream mode: max_event_bytes, or no cap at all; in memory: no cap.
  std::uint64_t event_cap_ = std::numeric_limits<std::uint64_t>::max();
  bool input_ended_ = false;
  std::optional<XmlError> read_error_;  // the stream failed
  bool started_ = false;  // read_first_event is done
  bool finished_ = false;
  std::optional<XmlError> error_;  // returned again by every later call
  Event event_;  // the last event read
  std::string_view event_bytes_;  // its input bytes

  std::size_t depth_ = 0;
  std::size_t depth_cap_;  // max_depth, or no cap at all
  // Names of the open elements, only kept when end names are checked: the
  // first open_names_used_ bytes hold each name followed by its length.
  std::string open_names_;
  std::size_t open_names_used_ = 0;
  NamespaceScopes namespaces_;
  bool pop_scope_on_next_ = false;
  // No error, no scope to leave, the first event read and the end not
  // reached: next() may go straight to reading.
  bool plain_next_ = false;
};

}  // namespace korvane::xml
