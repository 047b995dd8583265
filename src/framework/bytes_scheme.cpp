#include "framework/bytes_scheme.h"

#include <string>

#include "framework/scheme_answer.h"

namespace glyphary {
namespace {

struct Finished {
  WebKitURISchemeRequest* request;  // one reference, held since the request arrived
  BytesAnswer answer;
};

gboolean finish_on_main(gpointer data) {
  auto* finished = static_cast<Finished*>(data);
  // The body is handed over without a copy; the answer (and its budget share) goes with the bytes.
  auto* answer = new BytesAnswer(std::move(finished->answer));
  GBytes* bytes = g_bytes_new_with_free_func(answer->body.data(), answer->body.size(),
                                             [](gpointer kept) { delete static_cast<BytesAnswer*>(kept); }, answer);
  const bool read = answer->status == 200;
  // No Access-Control-Allow-Origin: any file the user can read comes through here, so only the
  // page's own origin (and its workers) may see an answer.
  finish_scheme_request(finished->request, bytes, answer->status,
                        read ? "application/octet-stream" : "text/plain; charset=utf-8", {{"Cache-Control", "no-store"}});
  g_bytes_unref(bytes);
  g_object_unref(finished->request);
  delete finished;
  return G_SOURCE_REMOVE;
}

}  // namespace

bool is_bytes_path(const std::string& path) { return path == "/bytes" || path == "/web/bytes"; }

void serve_bytes_request(WebKitURISchemeRequest* request, const BytesHandler& handler) {
  std::string query = scheme_query(request);
  g_object_ref(request);
  handler(std::move(query), [request](BytesAnswer answer) {
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_on_main, new Finished{request, std::move(answer)}, nullptr);
  });
}

}  // namespace glyphary
