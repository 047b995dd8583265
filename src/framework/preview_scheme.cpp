#include "framework/preview_scheme.h"

#include <string>
#include <utility>
#include <vector>

#include "framework/scheme_answer.h"

namespace glyphary {
namespace {

struct Finished {
  WebKitURISchemeRequest* request;  // one reference, held since the request arrived
  PreviewAnswer answer;
};

// WebKitGTK tells a scheme handler nothing when the page drops a request, so every request is
// finished; the page itself bounds how many it has in flight.
gboolean finish_on_main(gpointer data) {
  auto* finished = static_cast<Finished*>(data);
  const PreviewAnswer& answer = finished->answer;
  const bool drawn = answer.status == 200;
  GBytes* bytes = g_bytes_new(answer.png.data(), drawn ? answer.png.size() : 0);
  std::vector<std::pair<const char*, std::string>> headers = {{"Access-Control-Allow-Origin", "*"}};
  if (drawn) headers.emplace_back(kPreviewWidthHeader, std::to_string(answer.width));
  finish_scheme_request(finished->request, bytes, answer.status, drawn ? "image/png" : "text/plain; charset=utf-8", headers);
  g_bytes_unref(bytes);
  g_object_unref(finished->request);
  delete finished;
  return G_SOURCE_REMOVE;
}

}  // namespace

bool is_preview_path(const std::string& path) { return path == "/preview" || path == "/web/preview"; }

void serve_preview_request(WebKitURISchemeRequest* request, const std::weak_ptr<PreviewService>& previews) {
  std::string query = scheme_query(request);
  g_object_ref(request);
  // What runs on a drawing thread touches nothing but its own request and answer.
  auto finish = [request](PreviewAnswer answer) {
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_on_main, new Finished{request, std::move(answer)}, nullptr);
  };
  if (auto service = previews.lock())
    service->answer(std::move(query), std::move(finish));
  else
    finish(PreviewAnswer{503, {}});
}

}  // namespace glyphary
