#include "framework/preview_scheme.h"

#include <string>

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
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const char* type = drawn ? "image/png" : "text/plain; charset=utf-8";
  if (!drawn) webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Content-Type", type);
  if (drawn) soup_message_headers_append(headers, kPreviewWidthHeader, std::to_string(answer.width).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(finished->request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(finished->request);
  delete finished;
  return G_SOURCE_REMOVE;
}

}  // namespace

bool is_preview_path(const std::string& path) { return path == "/preview" || path == "/web/preview"; }

void serve_preview_request(WebKitURISchemeRequest* request, const std::weak_ptr<PreviewService>& previews) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::size_t mark = uri.find('?');
  std::string query = mark == std::string::npos ? std::string() : uri.substr(mark + 1);
  query = query.substr(0, query.find('#'));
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
