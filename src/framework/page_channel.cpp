#include "framework/page_channel.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "config/page_permissions.h"
#include "native/bounded_json.h"
#include "native/bytes_reply.h"
#include "native/main_thread_host.h"
#include "platform/utf8.h"

namespace glyphary {

// A long message may come in pieces, each a script message of its own: "<" for the first, "+"
// for the next ones and ">" for the last, then the message's number, ";" and its part of the text.
// No JSON text begins with those marks. Between two pieces the main thread answers other calls,
// so a small call never waits for all of a long message to cross; the pieces are joined on the
// long-message thread. Two more marks carry no text: "!" drops the message (the page could not
// send the rest), and "=" is answered once every long message before it has gone through to its
// command, which tells the page that the next may follow.
struct PieceMark {
  char kind = 0;
  std::string id;
  std::size_t text_from = 0;
};

namespace {

// The reply the page's `invoke` expects: JSON text {ok, value} or {ok: false, error}. Written
// around the value's own text: wrapping the value in an object first would copy all of it (a
// listing of thousands of files).
std::string reply_text(const Reply& reply) {
  const auto text = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  if (!reply) return R"({"ok":false,"error":)" + text(Json(reply.error())) + "}";
  return R"({"ok":true,"value":)" + text(*reply) + "}";
}

// The page's string for UTF-8 `text`, copied: the text need not outlive this call.
JSCValue* page_string(JSCContext* js, const std::string& text) {
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  return value;
}

// A text, or a list of texts, as the page's own values.
JSCValue* page_texts(JSCContext* js, const Json& value) {
  if (value.is_string()) return page_string(js, value.get_ref<const std::string&>());
  GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
  for (const Json& element : value) g_ptr_array_add(items, page_string(js, element.get_ref<const std::string&>()));
  JSCValue* list = jsc_value_new_array_from_garray(js, items);
  g_ptr_array_unref(items);
  return list;
}

// Main thread. Sends one parsed command where it goes and answers it through `answer`.
void route(Json parsed, const Done& answer, const PageCommands& commands) {
  GLYPHARY_MAIN_THREAD_ONLY();
  const Json* cmd = parsed.is_object() ? &parsed["cmd"] : nullptr;
  if (!cmd || !cmd->is_string()) {
    answer(fail(kInvalidMessage));
    return;
  }
  std::string command = cmd->get<std::string>();
  // Moved out, not copied: a written file's text may run to megabytes.
  Json args = Json::object();
  if (auto found = parsed.find("args"); found != parsed.end()) args = std::move(*found);
  if (command == "native") {
    if (!commands.invoke || !commands.invoke(command, std::move(args), answer)) answer(fail("command " + command + " not found"));
    return;
  }
  if (!page_may_call(command)) {
    answer(fail(command + " not allowed. Command not found"));
    return;
  }
  answer(commands.framework(command));
}

// Parsing a message of megabytes (a scan cache or a library being written) takes the main thread
// a tenth of a second, during which the window neither draws nor answers. Such messages are
// parsed on a thread of their own, one at a time in the order they came; the command is still
// routed on the main thread.
constexpr std::size_t kParseAsideFrom = 64 * 1024;

MessageText message_text(JSCValue* message) {
  GBytes* bytes = nullptr;
  if (jsc_value_is_string(message)) {
    bytes = jsc_value_to_string_as_bytes(message);
  } else if (char* json = jsc_value_to_json(message, 0)) {
    bytes = g_bytes_new_take(json, std::strlen(json));
  }
  gsize size = 0;
  const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  return {data ? std::string_view(data, size) : std::string_view(), bytes};
}

// One message for the long-message thread. With no parts it is the page's "=": answered in its
// turn, after the routes of the messages before it.
struct ParseAside {
  std::vector<MessageText> parts;  // one message's text, in order
  std::size_t counted = 0;         // its share of the channel's bound
  Done answer;
  const PageCommands* commands;
  LongMessages* held;  // the channel's, kept on the main thread
};

// The message's text as JSON. A message that came in pieces is joined here, off the main thread.
Json parse_parts(std::vector<MessageText>& parts) {
  Json parsed;
  if (parts.size() == 1) {
    parsed = parse_bounded_json(parts.front().text);
  } else {
    std::string joined;
    std::size_t size = 0;
    for (const MessageText& part : parts) size += part.text.size();
    joined.reserve(size);
    for (MessageText& part : parts) {
      joined += part.text;
      release(part);
    }
    parsed = parse_bounded_json(joined);
  }
  for (MessageText& part : parts) release(part);
  return parsed;
}

void parse_aside(gpointer data, gpointer) {
  std::shared_ptr<ParseAside> job(static_cast<ParseAside*>(data));
  const PageCommands* commands = job->commands;
  if (job->parts.empty()) {
    commands->post_to_main([job] { job->answer(Json(true)); });
    return;
  }
  Json parsed = parse_parts(job->parts);
  commands->post_to_main([parsed = std::move(parsed), job]() mutable {
    job->held->give_back(job->counted);
    route(std::move(parsed), job->answer, *job->commands);
  });
}

std::optional<PieceMark> piece_mark(std::string_view text) {
  if (text.empty() || std::string_view("<+>!=").find(text[0]) == std::string_view::npos) return std::nullopt;
  std::size_t end = text.find(';');
  // A number of at most 15 digits.
  if (end == std::string_view::npos || end < 2 || end > 16) return PieceMark{};
  std::string_view id = text.substr(1, end - 1);
  for (char c : id)
    if (c < '0' || c > '9') return PieceMark{};
  return PieceMark{text[0], std::string(id), end + 1};
}

}  // namespace

void PageChannel::open(PageCommands commands) {
  GLYPHARY_MAIN_THREAD_ONLY();
  m_commands = std::move(commands);
  // Its one thread is started with it and kept, so a push never has to start one (and never
  // fails); without it such messages are parsed where they arrive.
  m_aside = g_thread_pool_new(parse_aside, nullptr, 1, TRUE, nullptr);
}

void PageChannel::stop() {
  forget_pieces();
  if (!m_aside) return;
  // Parses under way finish; their routes are posted to a loop that no longer runs.
  g_thread_pool_free(m_aside, FALSE, TRUE);
  m_aside = nullptr;
}

void PageChannel::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  GLYPHARY_MAIN_THREAD_ONLY();
  const PageCommands& commands = m_commands;
  // The framework's object posts each command as JSON text, which crosses from the page far
  // cheaper than an object; a page that posts the object itself is still understood. The text is
  // converted once, with its length (no second pass), and handed on without a further copy.
  MessageText text = message_text(message);
  JSCContext* js = jsc_value_get_context(message);
  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  // Answered on the main thread, exactly once, whichever thread finishes the call.
  auto answer = [post_to_main = commands.post_to_main, js, reply](Reply result) {
    // A text value (a file's content) goes as the string member of a reply object, so that neither
    // side writes or parses megabytes of escaped JSON around it; everything else as JSON text.
    // Bytes (parts of a file) go as base64 texts there: the reply carries no typed arrays (they
    // reach the page as plain objects), and the page decodes base64 natively. They are encoded
    // here, on the thread that finished the call, not on the main thread.
    const bool bytes = result && is_bytes_reply(*result);
    if (bytes) result = bytes_as_base64(std::move(*result));
    const bool plain = bytes || (result && result->is_string() && is_valid_utf8(result->get_ref<const std::string&>()));
    Json carried = plain ? std::move(*result) : Json();
    auto send = [js, reply, plain, carried = std::move(carried), text = plain ? std::string() : reply_text(result)] {
      JSCValue* value;
      if (plain) {
        value = jsc_value_new_object(js, nullptr, nullptr);
        JSCValue* ok = jsc_value_new_boolean(js, TRUE);
        JSCValue* member = page_texts(js, carried);
        jsc_value_object_set_property(value, "ok", ok);
        jsc_value_object_set_property(value, "value", member);
        g_object_unref(ok);
        g_object_unref(member);
      } else {
        value = jsc_value_new_string(js, text.c_str());
      }
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    };
    if (on_main_thread())
      send();
    else
      post_to_main(std::move(send));
  };
  if (auto mark = piece_mark(text.text)) return take_piece(*mark, text, std::move(answer));
  const std::size_t size = text.text.size();
  if (m_aside && size >= kParseAsideFrom) {
    if (!m_long.hold(size)) {
      release(text);
      answer(fail(LongMessages::kTooMuch));
      return;
    }
    g_thread_pool_push(m_aside, new ParseAside{{text}, size, std::move(answer), &commands, &m_long}, nullptr);
    return;
  }
  Json parsed = parse_bounded_json(text.text);
  release(text);
  route(std::move(parsed), answer, commands);
}

void PageChannel::take_piece(const PieceMark& mark, MessageText& text, Done answer) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (mark.kind == 0) {
    release(text);
    answer(fail(kInvalidMessage));
    return;
  }
  if (mark.kind == '=') {
    release(text);
    answer_when_through(std::move(answer));
    return;
  }
  if (mark.kind == '!') {
    release(text);
    m_long.drop(mark.id);
    answer(Json(true));
    return;
  }
  text.text.remove_prefix(mark.text_from);
  auto taken = m_long.take(mark.kind, mark.id, text, LongMessages::Clock::now());
  if (!taken) {
    answer(fail(taken.error()));
    return;
  }
  if (!*taken) {
    answer(Json(true));
    return;
  }
  auto* job = new ParseAside{std::move((*taken)->parts), (*taken)->counted, std::move(answer), &m_commands, &m_long};
  if (m_aside) {
    g_thread_pool_push(m_aside, job, nullptr);
    return;
  }
  std::unique_ptr<ParseAside> here(job);
  Json parsed = parse_parts(here->parts);
  m_long.give_back(here->counted);
  route(std::move(parsed), here->answer, m_commands);
}

// The long-message thread takes its messages in the order they came, and posts each one's route to
// the main thread before it looks at the next: so this answer follows the route of every long
// message that came before it.
void PageChannel::answer_when_through(Done answer) {
  GLYPHARY_MAIN_THREAD_ONLY();
  if (!m_aside) {
    answer(Json(true));
    return;
  }
  g_thread_pool_push(m_aside, new ParseAside{{}, 0, std::move(answer), &m_commands, &m_long}, nullptr);
}

void PageChannel::forget_pieces() {
  GLYPHARY_MAIN_THREAD_ONLY();
  m_long.forget();
}

}  // namespace glyphary
