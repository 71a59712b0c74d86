#include "page_link/page_reply.h"

#include "run/compact_json.h"

namespace korvane::desktop {

PageReply::~PageReply() {
  if (!sent_.load()) send(Reply::failure("the command ended without a reply"));
}

void PageReply::send(Reply reply) {
  if (sent_.exchange(true)) return;  // one reply per call
  deliver_(envelope(reply));
}

std::string PageReply::envelope(const Reply& reply) {
  return reply.ok ? "{\"ok\":true,\"value\":" + reply.text + "}"
                  : "{\"ok\":false,\"error\":" + run::compact_json(reply.text) + "}";
}

}  // namespace korvane::desktop
