#include "platform/linux/atspi_accessibility.h"

#include <X11/keysym.h>
#include <atspi/atspi.h>
#include <gio/gio.h>

#include <cmath>
#include <cstdlib>

#include "platform/linux/atspi_thread.h"

namespace glyphary {
namespace {

constexpr int CALL_TIMEOUT_MS = 3000;

// One AT-SPI object, referenced until the last copy of its `AxRef` goes; the release runs on the
// owning thread like every other libatspi call.
class AtspiElement final : public AxElement {
 public:
  AtspiElement(AtspiAccessible* object, std::int32_t pid, std::shared_ptr<AtspiThread> thread)
      : m_object(object), m_pid(pid), m_thread(std::move(thread)) {}
  ~AtspiElement() override {
    AtspiAccessible* object = m_object;
    m_thread->post([object] { g_object_unref(object); });
  }

  AtspiAccessible* object() const { return m_object; }
  std::int32_t pid() const { return m_pid; }

 private:
  AtspiAccessible* m_object;
  std::int32_t m_pid;
  std::shared_ptr<AtspiThread> m_thread;
};

const AtspiElement* element_of(const AxRef& ref) { return dynamic_cast<const AtspiElement*>(ref.get()); }

// Takes one reference of `object` (already ours) into an element; null stays null.
AxRef wrap(AtspiAccessible* object, std::int32_t pid, const std::shared_ptr<AtspiThread>& thread) {
  if (!object) return nullptr;
  return std::make_shared<AtspiElement>(object, pid, thread);
}

std::string take_text(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

AtspiRole role_of(AtspiAccessible* object) {
  GError* error = nullptr;
  AtspiRole role = atspi_accessible_get_role(object, &error);
  if (error) {
    g_error_free(error);
    return ATSPI_ROLE_INVALID;
  }
  return role;
}

std::vector<AtspiAccessible*> children_of(AtspiAccessible* object) {
  std::vector<AtspiAccessible*> out;
  GError* error = nullptr;
  gint count = atspi_accessible_get_child_count(object, &error);
  if (error) {
    g_error_free(error);
    return out;
  }
  for (gint i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, &error);
    if (error) {
      g_error_free(error);
      error = nullptr;
      continue;
    }
    if (child) out.push_back(child);
  }
  return out;
}

bool has_state(AtspiAccessible* object, AtspiStateType state) {
  AtspiStateSet* states = atspi_accessible_get_state_set(object);
  if (!states) return false;
  bool on = atspi_state_set_contains(states, state);
  g_object_unref(states);
  return on;
}

AtspiRole parent_role(AtspiAccessible* object) {
  GError* error = nullptr;
  AtspiAccessible* parent = atspi_accessible_get_parent(object, &error);
  if (error) g_error_free(error);
  if (!parent) return ATSPI_ROLE_INVALID;
  AtspiRole role = role_of(parent);
  g_object_unref(parent);
  return role;
}

std::string role_name(AtspiAccessible* object) {
  const AtspiRole role = role_of(object);
  switch (role) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
      return "AXTextField";
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_MENU: {
      // GTK calls an entry that opens a submenu a menu, like the menu itself. As on the system the
      // driver was written for, a menu bar's own entries are menu-bar items, an entry inside a menu
      // is a menu item (submenu or not), and only the menu container is a menu.
      const AtspiRole above = parent_role(object);
      if (above == ATSPI_ROLE_MENU_BAR) return "AXMenuBarItem";
      if (role != ATSPI_ROLE_MENU || above == ATSPI_ROLE_MENU || above == ATSPI_ROLE_POPUP_MENU) return "AXMenuItem";
      return "AXMenu";
    }
    case ATSPI_ROLE_POPUP_MENU:
      return "AXMenu";
    case ATSPI_ROLE_MENU_BAR:
      return "AXMenuBar";
    case ATSPI_ROLE_COMBO_BOX:
      return "AXPopUpButton";
    case ATSPI_ROLE_PUSH_BUTTON:
      return "AXButton";
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
      return "AXWindow";
    case ATSPI_ROLE_APPLICATION:
      return "AXApplication";
    case ATSPI_ROLE_LABEL:
      return "AXStaticText";
    case ATSPI_ROLE_TEXT:
      // GTK 3 gives its one-line entries the text role; the single-line state tells them apart.
      return has_state(object, ATSPI_STATE_SINGLE_LINE) ? "AXTextField" : "AXTextArea";
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
      return "AXGroup";
    default:
      return "AXUnknown";
  }
}

std::optional<std::string> value_of(AtspiAccessible* object) {
  GError* error = nullptr;
  if (AtspiText* text = atspi_accessible_get_text_iface(object)) {
    gchar* content = atspi_text_get_text(text, 0, -1, &error);
    g_object_unref(text);
    if (error) {
      g_error_free(error);
      return std::nullopt;
    }
    return take_text(content);
  }
  // A combo box shows its chosen entry as its name: that is the popup's value.
  if (role_of(object) == ATSPI_ROLE_COMBO_BOX) {
    gchar* name = atspi_accessible_get_name(object, &error);
    if (error) {
      g_error_free(error);
      return std::nullopt;
    }
    return take_text(name);
  }
  if (AtspiValue* value = atspi_accessible_get_value_iface(object)) {
    gdouble current = atspi_value_get_current_value(value, &error);
    g_object_unref(value);
    if (error) {
      g_error_free(error);
      return std::nullopt;
    }
    gchar* text = g_strdup_printf("%g", current);
    return take_text(text);
  }
  return std::nullopt;
}

std::optional<AtspiRect> extents_of(AtspiAccessible* object) {
  AtspiComponent* component = atspi_accessible_get_component_iface(object);
  if (!component) return std::nullopt;
  GError* error = nullptr;
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
  g_object_unref(component);
  if (error) {
    g_error_free(error);
    if (rect) g_free(rect);
    return std::nullopt;
  }
  if (!rect) return std::nullopt;
  AtspiRect out = *rect;
  g_free(rect);
  return out;
}

// The first menu bar in a breadth-first walk of the windows, a few levels down.
AtspiAccessible* find_menu_bar(AtspiAccessible* application) {
  std::vector<AtspiAccessible*> level = children_of(application);
  AtspiAccessible* found = nullptr;
  for (int depth = 0; depth < 6 && !level.empty() && !found; ++depth) {
    std::vector<AtspiAccessible*> next;
    for (AtspiAccessible* object : level) {
      if (!found && role_of(object) == ATSPI_ROLE_MENU_BAR) {
        found = object;
        continue;
      }
      if (!found) {
        auto below = children_of(object);
        next.insert(next.end(), below.begin(), below.end());
      }
      g_object_unref(object);
    }
    level = std::move(next);
  }
  for (AtspiAccessible* object : level) g_object_unref(object);
  return found;
}

bool press(AtspiAccessible* object) {
  AtspiAction* action = atspi_accessible_get_action_iface(object);
  if (!action) return false;
  GError* error = nullptr;
  gint count = atspi_action_get_n_actions(action, &error);
  if (error) {
    g_error_free(error);
    g_object_unref(action);
    return false;
  }
  gint chosen = count > 0 ? 0 : -1;
  for (gint i = 0; i < count; ++i) {
    std::string name = take_text(atspi_action_get_action_name(action, i, nullptr));
    if (name == "click" || name == "press" || name == "activate") {
      chosen = i;
      break;
    }
  }
  bool done = chosen >= 0 && atspi_action_do_action(action, chosen, &error);
  if (error) g_error_free(error);
  g_object_unref(action);
  return done;
}

bool set_contents(AtspiAccessible* object, const std::string& text) {
  AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(object);
  if (!editable) return false;
  GError* error = nullptr;
  bool done = atspi_editable_text_set_text_contents(editable, text.c_str(), &error);
  if (error) {
    g_error_free(error);
    done = false;
  }
  g_object_unref(editable);
  return done;
}

GDBusConnection* open_bus(const char* address) {
  GError* error = nullptr;
  auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
  if (error) g_error_free(error);
  return bus;
}

void close_bus(GDBusConnection* bus) {
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

// The accessibility bus the session publishes, looked up as libatspi does, but never by autolaunching
// a session bus of our own.
std::optional<std::string> accessibility_bus_address(X11Session& session) {
  if (const char* direct = std::getenv("AT_SPI_BUS_ADDRESS"); direct && *direct) return direct;
  if (auto published = session.accessibility_bus_address()) return published;
  const char* session_address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!session_address || !*session_address) return std::nullopt;
  GDBusConnection* bus = open_bus(session_address);
  if (!bus) return std::nullopt;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, nullptr);
  close_bus(bus);
  if (!reply) return std::nullopt;
  const gchar* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  std::optional<std::string> out;
  if (address && *address) out = address;
  g_variant_unref(reply);
  return out;
}

// Whether the AT-SPI registry answers on its bus (starting it when the bus starts services). Asked
// over a private connection of its own: libatspi shares one connection per process with GTK's own
// accessibility bridge, which a mere trust check must leave alone.
bool registry_answers(X11Session& session) {
  auto address = accessibility_bus_address(session);
  if (!address) return false;
  GDBusConnection* bus = open_bus(address->c_str());
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                                "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, nullptr);
  close_bus(bus);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

AtspiAccessibility::~AtspiAccessibility() = default;

std::shared_ptr<AtspiThread> AtspiAccessibility::thread() {
  std::lock_guard lock(m_mutex);
  if (!m_thread) m_thread = std::make_shared<AtspiThread>();
  return m_thread;
}

bool AtspiAccessibility::connected() {
  if (m_state != 0) return m_state > 0;
  m_state = -1;
  // libatspi ends the process when it has no bus, and libdbus would autolaunch a session bus of its
  // own: only go on when the session has published one.
  if (!accessibility_bus_address(m_session)) return false;
  if (atspi_init() > 1) return false;
  atspi_set_main_context(m_thread->context());
  atspi_set_timeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS);
  m_state = 1;
  return true;
}

bool AtspiAccessibility::trusted(bool) {
  // There is nothing to ask the user on Linux: access follows from the session itself.
  return m_session.has_xtest() && registry_answers(m_session);
}

AxRef AtspiAccessibility::application(std::int32_t pid) {
  if (!m_session.has_xtest()) return nullptr;
  auto owner = thread();
  return owner->call([this, pid, owner]() -> AxRef {
    if (!connected()) return nullptr;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return nullptr;
    atspi_accessible_clear_cache(desktop);
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* child : children_of(desktop)) {
      GError* error = nullptr;
      guint owner_pid = atspi_accessible_get_process_id(child, &error);
      if (error) g_error_free(error);
      if (!found && !error && static_cast<std::int32_t>(owner_pid) == pid) {
        found = child;
        continue;
      }
      g_object_unref(child);
    }
    g_object_unref(desktop);
    if (!found) return nullptr;
    return wrap(found, pid, owner);
  });
}

std::optional<AxValue> AtspiAccessibility::attribute(const AxRef& ref, std::string_view name) {
  const AtspiElement* element = element_of(ref);
  if (!element) return std::nullopt;
  std::int32_t pid = element->pid();
  if (name == "AXFrontmost") {
    auto front = m_session.frontmost_pid();
    return AxValue{front && *front == pid};
  }
  auto owner = thread();
  std::string key(name);
  return owner->call([&, owner]() -> std::optional<AxValue> {
    AtspiAccessible* object = element->object();
    // Values are polled while the application changes them: every read goes to the application.
    // (The cache stays on for libatspi's own bookkeeping: with it off, libatspi calls out from
    // inside its own message dispatch and deadlocks.)
    atspi_accessible_clear_cache(object);
    GError* error = nullptr;
    auto list = [&](std::vector<AtspiAccessible*> objects) {
      std::vector<AxRef> out;
      for (AtspiAccessible* child : objects) out.push_back(wrap(child, pid, owner));
      return AxValue{std::move(out)};
    };
    if (key == "AXChildren" || key == "AXWindows") return list(children_of(object));
    if (key == "AXIdentifier") {
      std::string id = take_text(atspi_accessible_get_accessible_id(object, &error));
      if (error) {
        g_error_free(error);
        return std::nullopt;
      }
      return AxValue{id};
    }
    if (key == "AXTitle") {
      std::string title = take_text(atspi_accessible_get_name(object, &error));
      if (error) {
        g_error_free(error);
        return std::nullopt;
      }
      return AxValue{title};
    }
    if (key == "AXRole") {
      std::string role = role_name(object);
      if (role == "AXUnknown" && role_of(object) == ATSPI_ROLE_INVALID) return std::nullopt;
      return AxValue{role};
    }
    if (key == "AXValue") {
      auto value = value_of(object);
      if (!value) return std::nullopt;
      return AxValue{*value};
    }
    if (key == "AXPosition" || key == "AXSize") {
      auto rect = extents_of(object);
      if (!rect) return std::nullopt;
      if (key == "AXPosition") return AxValue{AxPoint{double(rect->x), double(rect->y)}};
      return AxValue{AxSize{double(rect->width), double(rect->height)}};
    }
    if (key == "AXFocused") return AxValue{has_state(object, ATSPI_STATE_FOCUSED)};
    if (key == "AXParent") {
      if (role_of(object) == ATSPI_ROLE_APPLICATION) return std::nullopt;
      AtspiAccessible* parent = atspi_accessible_get_parent(object, &error);
      if (error) {
        g_error_free(error);
        if (parent) g_object_unref(parent);
        return std::nullopt;
      }
      if (!parent) return std::nullopt;
      return AxValue{wrap(parent, pid, owner)};
    }
    if (key == "AXMenuBar") {
      AtspiAccessible* bar = find_menu_bar(object);
      if (!bar) return std::nullopt;
      return AxValue{wrap(bar, pid, owner)};
    }
    return std::nullopt;
  });
}

void AtspiAccessibility::set_attribute(const AxRef& ref, std::string_view name, const AxValue& value) {
  const AtspiElement* element = element_of(ref);
  if (!element) return;
  const bool* flag = std::get_if<bool>(&value);
  if (name == "AXFrontmost") {
    if (flag && *flag) m_session.activate(element->pid());
    return;
  }
  if (name == "AXFocused") {
    if (!flag || !*flag) return;
    thread()->call([element] {
      AtspiComponent* component = atspi_accessible_get_component_iface(element->object());
      if (!component) return;
      GError* error = nullptr;
      atspi_component_grab_focus(component, &error);
      if (error) g_error_free(error);
      g_object_unref(component);
    });
    return;
  }
  if (name == "AXValue") {
    if (const auto* text = std::get_if<std::string>(&value)) set_text(ref, *text);
  }
}

void AtspiAccessibility::press_escape_if_front(std::int32_t pid) {
  // Escape is a key, and keys reach whichever application is in front.
  auto front = m_session.frontmost_pid();
  if (!front || *front != pid) return;
  if (m_session.key(XK_Escape, true, false)) m_session.key(XK_Escape, false, false);
}

void AtspiAccessibility::perform(const AxRef& ref, std::string_view action) {
  const AtspiElement* element = element_of(ref);
  if (!element) return;
  if (action == "AXCancel") {
    press_escape_if_front(element->pid());
    return;
  }
  if (action == "AXPress") thread()->call([element] { press(element->object()); });
}

std::optional<std::int32_t> AtspiAccessibility::pid_at(double x, double y) {
  return m_session.pid_at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

bool AtspiAccessibility::can_set_text() {
  if (!m_session.has_xtest()) return false;
  return thread()->call([this] { return connected(); });
}

bool AtspiAccessibility::set_text(const AxRef& ref, const std::string& text) {
  const AtspiElement* element = element_of(ref);
  if (!element) return false;
  return thread()->call([element, &text] { return set_contents(element->object(), text); });
}

}  // namespace glyphary
