#include "framework/app_schemes.h"

#include <string>

#include <gio/gunixinputstream.h>
#include <sys/stat.h>

#include "config/asset_table.h"
#include "framework/bytes_scheme.h"
#include "framework/preview_scheme.h"
#include "framework/scheme_answer.h"
#include "native/asset_file_type.h"
#include "native/main_thread_host.h"
#include "platform/percent_decoding.h"

namespace glyphary {
namespace {

// What the `app` scheme serves from: the page "/" stands for, the bytes path's handler, and the
// window's previews.
struct SchemeSources {
  std::string page;
  BytesHandler bytes;
  std::weak_ptr<PreviewService> previews;
};

// Assets, granted files and their refusals are readable across origins: @font-face fetches fonts
// from the page's own scheme, and the page sees a refusal as a status, not a network error.
SchemeHeaders any_origin() { return {{"Access-Control-Allow-Origin", "*"}}; }

void finish_refused(WebKitURISchemeRequest* request, int status) {
  GBytes* empty = g_bytes_new(nullptr, 0);
  finish_scheme_request(request, empty, status, "text/plain; charset=utf-8", any_origin());
  g_bytes_unref(empty);
}

void serve_app_scheme(WebKitURISchemeRequest* request, const SchemeSources& sources) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (is_preview_path(path)) return serve_preview_request(request, sources.previews);
  if (sources.bytes && is_bytes_path(path)) return serve_bytes_request(request, sources.bytes);
  if (path.empty() || path == "/") path = "/" + sources.page;
  auto asset = load_asset(path);
  if (!asset) return finish_refused(request, 404);
  GBytes* bytes = g_bytes_new(asset->data(), asset->size());
  finish_scheme_request(request, bytes, 200, asset_mime_type(path).c_str(), any_origin());
  g_bytes_unref(bytes);
}

void serve_asset_scheme(WebKitURISchemeRequest* request, const AssetScope& scope) {
  const char* given = webkit_uri_scheme_request_get_path(request);
  std::string_view raw = given ? given : "";
  // The path arrives percent-encoded after the leading "/"; one that does not decode names no file.
  if (raw.starts_with('/')) raw.remove_prefix(1);
  auto path = percent_decoded(raw);
  if (!path) return finish_refused(request, refusal_status(Refusal::Forbidden));
  // The grant is checked on the file actually opened, never on the text of the path.
  auto file = scope.open(*path);
  if (!file) return finish_refused(request, refusal_status(file.error()));
  struct stat st;
  gint64 length = fstat(file->get(), &st) == 0 ? static_cast<gint64>(st.st_size) : -1;
  // Streamed from the open file, so a large font is never held whole in memory.
  GInputStream* stream = g_unix_input_stream_new(file->release(), TRUE);
  finish_scheme_request(request, stream, length, 200, asset_file_type(*path).c_str(), any_origin());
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
