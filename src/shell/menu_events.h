#pragma once
// Where the menus' events go: the menu's own handler (the tray menu has one) and the
// application-wide handler, which sees every menu event of the application once it is installed.
#include <functional>
#include <string>

namespace glyphary {

class MenuEvents {
 public:
  using Handler = std::function<void(const std::string& id)>;

  // Main thread.
  void set_app_handler(Handler handler) { m_app_handler = std::move(handler); }
  // Main thread. Each handler acts on its own ids only, so both may see every event.
  void deliver(const std::string& id, const Handler& own = {}) const {
    if (own) own(id);
    if (m_app_handler) m_app_handler(id);
  }

 private:
  Handler m_app_handler;
};

}  // namespace glyphary
