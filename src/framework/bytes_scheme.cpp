#include "framework/bytes_scheme.h"

#include <string>

#include "framework/scheme_answer.h"

namespace glyphary {
namespace {

void finish_bytes(WebKitURISchemeRequest* request, BytesAnswer answer) {
  // The body is handed over without a copy; the answer (and its budget share) goes with the bytes.
  auto* kept = new BytesAnswer(std::move(answer));
  GBytes* bytes = g_bytes_new_with_free_func(kept->body.data(), kept->body.size(),
                                             [](gpointer held) { delete static_cast<BytesAnswer*>(held); }, kept);
  const bool read = kept->status == 200;
  // No Access-Control-Allow-Origin: any file the user can read comes through here, so only the
  // page's own origin (and its workers) may see an answer.
  finish_scheme_request(request, bytes, kept->status, read ? "application/octet-stream" : "text/plain; charset=utf-8",
                        {{"Cache-Control", "no-store"}});
  g_bytes_unref(bytes);
}

}  // namespace

bool is_bytes_path(const std::string& path) { return path == "/bytes" || path == "/web/bytes"; }

void serve_bytes_request(WebKitURISchemeRequest* request, const BytesHandler& handler) {
  std::string query = scheme_query(request);
  g_object_ref(request);
  handler(std::move(query), [request](BytesAnswer answer) {
    finish_on_main(request, [answer = std::move(answer)](WebKitURISchemeRequest* held) mutable {
      finish_bytes(held, std::move(answer));
    });
  });
}

}  // namespace glyphary
