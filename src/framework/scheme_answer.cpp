/*
 * Takes the query out of a page scheme request and builds the response that finishes it. The
 * in-memory form of finish_scheme_request wraps its bytes in a stream and hands them to the stream
 * form, which builds the response. Work done on another thread comes back through finish_on_main,
 * which runs its callback on the main thread.
 */
#include "framework/scheme_answer.h"

#include "framework/main_loop_hop.h"

namespace glyphary {

std::string scheme_query(WebKitURISchemeRequest* request) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  std::size_t mark = uri.find('?');
  std::string query = mark == std::string::npos ? std::string() : uri.substr(mark + 1);
  // Without a '#', find gives npos and the whole query is kept; "/preview?f=a#top" gives "f=a".
  return query.substr(0, query.find('#'));
}

void finish_scheme_request(WebKitURISchemeRequest* request, GInputStream* body, gint64 length, int status,
                           const char* type, const SchemeHeaders& headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
  if (status != 200) webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(fields, "Content-Type", type);
  for (const auto& [name, value] : headers) soup_message_headers_append(fields, name, value.c_str());
  // The response takes ownership of fields, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, fields);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void finish_scheme_request(WebKitURISchemeRequest* request, GBytes* body, int status, const char* type,
                           const SchemeHeaders& headers) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  finish_scheme_request(request, stream, static_cast<gint64>(g_bytes_get_size(body)), status, type, headers);
  g_object_unref(stream);
}

void finish_on_main(WebKitURISchemeRequest* request, std::move_only_function<void(WebKitURISchemeRequest*)> finish) {
  hop_to_main(HopPriority::Default, [request, finish = std::move(finish)]() mutable {
    finish(request);
    // Released only after finish has returned, because finish still uses the request.
    g_object_unref(request);
  });
}

}  // namespace glyphary
