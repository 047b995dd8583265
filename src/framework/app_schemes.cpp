#include "framework/app_schemes.h"

#include <cerrno>
#include <string>

#include <gio/gunixinputstream.h>
#include <sys/stat.h>

#include "config/asset_table.h"
#include "framework/bytes_scheme.h"
#include "framework/preview_scheme.h"
#include "native/asset_file_type.h"
#include "native/main_thread_host.h"

namespace glyphary {
namespace {

// What the `app` scheme serves from: the page "/" stands for, the bytes path's handler, and the
// window's previews.
struct SchemeSources {
  std::string page;
  BytesHandler bytes;
  std::weak_ptr<PreviewService> previews;
};

void finish_with_status(WebKitURISchemeRequest* request, int status, const char* reason) {
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
  // Readable across origins too, so the page sees a refusal as a status, not a network error.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Content-Type", "text/plain; charset=utf-8");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

void finish_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, const std::string& mime) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  // Fonts are fetched cross-origin from the page's own scheme by @font-face.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void finish_with_bytes(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& mime) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  finish_with_stream(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), mime);
  g_object_unref(stream);
}

void serve_app_scheme(WebKitURISchemeRequest* request, const SchemeSources& sources) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (is_preview_path(path)) return serve_preview_request(request, sources.previews);
  if (sources.bytes && is_bytes_path(path)) return serve_bytes_request(request, sources.bytes);
  if (path.empty() || path == "/") path = "/" + sources.page;
  auto asset = load_asset(path);
  if (!asset) {
    finish_with_status(request, 404, "Not Found");
    return;
  }
  GBytes* bytes = g_bytes_new(asset->data(), asset->size());
  finish_with_bytes(request, bytes, asset_mime_type(path));
  g_bytes_unref(bytes);
}

void serve_asset_scheme(WebKitURISchemeRequest* request, const AssetScope& scope) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  // The path arrives percent-encoded after the leading "/".
  gchar* decoded = raw ? g_uri_unescape_string(raw[0] == '/' ? raw + 1 : raw, nullptr) : nullptr;
  std::string path = decoded ? decoded : "";
  g_free(decoded);
  // The grant is checked on the file actually opened, never on the text of the path.
  int fd = scope.open_permitted(path);
  if (fd < 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    // Only a file missing inside a granted folder is "not found"; nothing is told about others.
    std::string parent = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    if (missing && !parent.empty() && scope.permits(parent))
      finish_with_status(request, 404, "Not Found");
    else
      finish_with_status(request, 403, "Forbidden");
    return;
  }
  struct stat st;
  gint64 length = fstat(fd, &st) == 0 ? static_cast<gint64>(st.st_size) : -1;
  // Streamed from the open file, so a large font is never held whole in memory.
  GInputStream* stream = g_unix_input_stream_new(fd, TRUE);
  finish_with_stream(request, stream, length, asset_file_type(path));
  g_object_unref(stream);
}

}  // namespace

void register_app_schemes(WebKitWebContext* web_context, std::string_view page, AssetScope& scope, BytesHandler bytes,
                          std::weak_ptr<PreviewService> previews) {
  GLYPHARY_MAIN_THREAD_ONLY();
  webkit_web_context_register_uri_scheme(
      web_context, "app",
      [](WebKitURISchemeRequest* r, gpointer sources) { serve_app_scheme(r, *static_cast<SchemeSources*>(sources)); },
      new SchemeSources{std::string(page), std::move(bytes), std::move(previews)}, [](gpointer sources) { delete static_cast<SchemeSources*>(sources); });
  webkit_web_context_register_uri_scheme(
      web_context, "asset",
      [](WebKitURISchemeRequest* r, gpointer scope) { serve_asset_scheme(r, *static_cast<AssetScope*>(scope)); }, &scope,
      nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");
}

}  // namespace glyphary
