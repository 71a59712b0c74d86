/*
 * Builds a script's content-security source expression with GLib: the SHA-256 digest of its exact
 * bytes, base64-encoded and wrapped as 'sha256-...'.
 */
#include "assets/script_hash.h"

#include <glib.h>

namespace korvane::desktop {

std::string script_hash_expression(std::string_view script) {
  g_autoptr(GChecksum) checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()), static_cast<gssize>(script.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_autofree gchar* encoded = g_base64_encode(digest, length);
  return "'sha256-" + std::string(encoded) + "'";
}

}  // namespace korvane::desktop
