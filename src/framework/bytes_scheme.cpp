#include "framework/bytes_scheme.h"

#include <string>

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
  const char* type = read ? "application/octet-stream" : "text/plain; charset=utf-8";
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  if (!read) webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer->status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, type);
  // No Access-Control-Allow-Origin: any file the user can read comes through here, so only the
  // page's own origin (and its workers) may see an answer.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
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

bool is_bytes_path(const std::string& path) { return path == "/bytes" || path == "/web/bytes"; }

void serve_bytes_request(WebKitURISchemeRequest* request, const BytesHandler& handler) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::size_t mark = uri.find('?');
  std::string query = mark == std::string::npos ? std::string() : uri.substr(mark + 1);
  query = query.substr(0, query.find('#'));
  g_object_ref(request);
  handler(std::move(query), [request](BytesAnswer answer) {
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_on_main, new Finished{request, std::move(answer)}, nullptr);
  });
}

}  // namespace glyphary
