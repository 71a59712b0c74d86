/*
 * Serves the app's own scheme from assets embedded in the build. register_app_scheme points WebKit
 * at serve with the config and marks the scheme as secure and CORS-enabled. serve looks up the
 * request path, unpacks the asset, and answers with its bytes and content type. HTML pages also
 * get the config's content security policy. A missing or damaged asset finishes the request with a
 * not-found error.
 */
#include "window/uri_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "assets/asset_lookup.h"

namespace korvane::desktop {
namespace {

void fail(WebKitURISchemeRequest* request, const char* text) {
  g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
  webkit_uri_scheme_request_finish_error(request, error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const AppConfig& config = *static_cast<const AppConfig*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedAsset* asset = find_asset(*config.assets, path ? path : "");
  if (!asset) return fail(request, "the page is missing from this build");
  UnpackedAsset unpacked = unpack_asset(*asset);
  if (!unpacked.ok) return fail(request, "a page file of this build is damaged");

  // The bytes move to the heap so that the GBytes can own them. Its free function deletes the
  // string once the last reference, held through the stream, is gone.
  std::string* bytes = new std::string(std::move(unpacked.bytes));
  g_autoptr(GBytes) body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, bytes);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(body);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  std::string content_type(asset_content_type(asset->key));
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  if (content_type == "text/html") {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", config.page_policy.c_str());
    // This header adds the charset that the bare content type leaves out.
    soup_message_headers_append(headers, "Content-Type", "text/html; charset=utf-8");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AppConfig& config) {
  const std::string scheme(kAppScheme);
  // The const_cast only fits WebKit's gpointer, and serve reads the config as const. No destroy
  // function is given, so the config must outlive the context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AppConfig*>(&config), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marking the scheme secure lets its pages count as a secure context.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace korvane::desktop
