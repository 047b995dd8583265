#pragma once
// The page's command channel: each `__SHELL__.invoke` arrives as one script message with reply.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "framework/long_messages.h"
#include "framework/message_text.h"
#include "native/json.h"

namespace glyphary {

// Where the channel sends each command: "native" to the dispatcher, the rest to the framework.
struct PageCommands {
  // False when the command is not handled (the channel refuses it).
  std::function<bool(const std::string& command, Json args, Done done)> invoke;
  // Answers one granted framework command ("plugin:window|…", "plugin:app|…").
  std::function<Reply(const std::string& command)> framework;
  // Any thread. Runs a task on the main thread.
  std::function<void(std::function<void()>)> post_to_main;
};

struct PieceMark;

// The channel itself, owned by the window. Long messages are parsed on a thread of its own.
class PageChannel {
 public:
  PageChannel() = default;
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;
  ~PageChannel() { stop(); }

  // Main thread, once, before the first message.
  void open(PageCommands commands);
  // Main thread. Answers `message` through `reply` exactly once, on the main thread, whichever
  // thread finishes the call.
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);
  // Main thread, once the event loop has ended: waits for the parses under way and stops the
  // thread; later messages are parsed where they arrive.
  void stop();
  // Main thread. Drops the pieces of long messages still under way: the page that sent them is gone.
  void forget_pieces();

 private:
  void take_piece(const PieceMark& mark, MessageText& text, Done answer);
  void answer_when_through(Done answer);

  PageCommands m_commands;
  GThreadPool* m_aside = nullptr;
  LongMessages m_long;  // main thread
};

}  // namespace glyphary
