/*
 * Settles a page call's promise at most once: send and the destructor both go through
 * deliver_first, whose atomic exchange on sent_ lets only one envelope through.
 */
#include "page_link/page_reply.h"

#include <new>

#include "run/json_writer.h"

namespace korvane::desktop {

PageReply::~PageReply() {
  if (sent_.load()) return;
  try {
    deliver_first(Envelope::fixed(kNoReplyEnvelope));
  } catch (...) {  // nothing is left to tell the page with
  }
}

void PageReply::send(Reply reply) {
  if (sent_.load()) return;  // one reply per call
  try {
    deliver_first(Envelope::made(envelope(reply)));
  } catch (const std::bad_alloc&) {
    deliver_first(Envelope::fixed(kOutOfMemoryEnvelope));
  }
}

void PageReply::deliver_first(Envelope envelope) {
  if (sent_.exchange(true)) return;
  try {
    deliver_(std::move(envelope));
  } catch (...) {
    // Giving the claim back lets a later send, or the destructor, still settle the promise.
    sent_.store(false);
    throw;
  }
}

std::string PageReply::envelope(const Reply& reply) {
  std::string text = reply.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
  if (reply.ok) {
    text += reply.text;
  } else {
    run::append_json_string(text, reply.text);
  }
  text += '}';
  return text;
}

}  // namespace korvane::desktop
