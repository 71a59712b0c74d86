#include "support/xml/xml_writer.h"

namespace korvane::xml {
namespace {

struct Markup {
  std::string_view open;
  std::string_view close;
};

Markup markup_of(EventKind kind) {
  switch (kind) {
    case EventKind::StartTag: return {"<", ">"};
    case EventKind::EndTag: return {"</", ">"};
    case EventKind::EmptyTag: return {"<", "/>"};
    case EventKind::Text: return {"", ""};
    case EventKind::CData: return {"<![CDATA[", "]]>"};
    case EventKind::Comment: return {"<!--", "-->"};
    case EventKind::Declaration:
    case EventKind::ProcessingInstruction: return {"<?", "?>"};
    case EventKind::DocType: return {"<!", ">"};
    case EventKind::Reference: return {"&", ";"};
    case EventKind::EndOfInput: return {"", ""};
  }
  return {"", ""};
}

// Larger events go out in pieces rather than being copied first.
constexpr std::size_t kCopyLimit = 4096;

}  // namespace

void append_event(std::string& out, const Event& event) {
  if (event.kind() == EventKind::EndOfInput) return;
  const Markup markup = markup_of(event.kind());
  out.append(markup.open);
  out.append(event.raw());
  out.append(markup.close);
}

IoStatus Writer::write(const Event& event) {
  if (event.kind() == EventKind::EndOfInput) return {};
  const Markup markup = markup_of(event.kind());
  if (event.raw().size() > kCopyLimit) {
    KORVANE_TRY(out_.write_all(markup.open));
    KORVANE_TRY(out_.write_all(event.raw()));
    return out_.write_all(markup.close);
  }
  scratch_.clear();
  append_event(scratch_, event);
  return out_.write_all(scratch_);
}

}  // namespace korvane::xml
