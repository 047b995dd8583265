/*
 * Answers accessibility requests that arrive as JSON lines on a socket by calling libatspi.
 * run_atspi_worker connects, announces that it is ready and runs the default GLib main loop, whose
 * socket callback calls Worker::serve; serve cuts the input into lines and passes each request to
 * handle, which finds the target object and calls the free helpers, for attribute reads by way of
 * attribute. Objects cross the socket only as numbers: m_objects ties each number to one owned
 * reference, held until a "drop" or the Worker's end. The free helpers borrow the object they are
 * given, but children_of and find_menu_bar return references the caller must release.
 */
#include "platform/linux/atspi_worker.h"

#include <atspi/atspi.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glyphary {
namespace {

// Applies to one AT-SPI call, not to one request: a request that makes several calls can take
// several times as long.
constexpr int CALL_TIMEOUT_MS = 3000;

// Takes ownership of `text` and frees it, so pass only strings allocated by GLib. Null gives "",
// and g_free accepts null.
std::string take_text(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// A failed call reads as ATSPI_ROLE_INVALID, so callers can compare roles without handling errors;
// attribute relies on this to tell a failed read from a role without a mapping.
AtspiRole role_of(AtspiAccessible* object) {
  GError* error = nullptr;
  AtspiRole role = atspi_accessible_get_role(object, &error);
  if (error) {
    g_error_free(error);
    return ATSPI_ROLE_INVALID;
  }
  return role;
}

// Each returned child carries a reference that the caller must release or hand to keep. A child
// that cannot be read is skipped, so a position in the result need not be the child's index in the
// application. When the count itself fails, the result is empty, just as for an object without
// children.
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
      // GLib expects a null GError before each call, so the pointer is reset before the next child
      // is read.
      error = nullptr;
      continue;
    }
    if (child) out.push_back(child);
  }
  return out;
}

// A missing state set reads as "not in that state"; callers cannot tell the two apart.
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
      // The parent matters only for the menu role here. A plain, check or radio item outside a
      // menu bar is a menu item even when its parent cannot be read. A submenu entry with the menu
      // role under another menu gives "AXMenuItem", while the same role under any other parent, or
      // an unreadable one (ATSPI_ROLE_INVALID), gives "AXMenu".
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

// The order of the attempts decides the result: an object with a text interface answers with its
// text even if it also has a numeric value, and a failed text read does not fall through to the
// later attempts. Absent means nothing could be read; an empty field gives "" instead.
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
    // %g keeps six significant digits and drops trailing zeros: 3.0 becomes "3", 0.5 stays "0.5"
    // and 1234567 becomes "1.23457e+06".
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
  // Copied out so that the heap rectangle can be freed here and the caller owns nothing.
  AtspiRect out = *rect;
  g_free(rect);
  return out;
}

// The first menu bar in a breadth-first walk of the windows, a few levels down.
AtspiAccessible* find_menu_bar(AtspiAccessible* application) {
  std::vector<AtspiAccessible*> level = children_of(application);
  AtspiAccessible* found = nullptr;
  // Depth 0 is the application's own children, so at most six levels are searched. The limit
  // bounds the number of calls to the application, since each object visited costs several.
  for (int depth = 0; depth < 6 && !level.empty() && !found; ++depth) {
    std::vector<AtspiAccessible*> next;
    for (AtspiAccessible* object : level) {
      if (!found && role_of(object) == ATSPI_ROLE_MENU_BAR) {
        // The reference moves to `found`, so the release at the end of the loop body must be
        // skipped for this object.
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
  // Holds references when the depth limit is reached, or when a bar was found after earlier
  // objects on its level had already added their children to `next`.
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
  // The first action is the fallback when no name matches, and -1 stands for no actions at all.
  // With "expand" and "click" the loop picks 1; with "toggle" alone it stays at 0.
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

// Replaces the whole content. False covers both an object without an editable interface and a
// refused or failed change.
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

// The objects the program holds, by handle; each holds one reference until the program drops it.
class Worker {
 public:
  explicit Worker(int fd) : m_fd(fd) {}
  ~Worker() {
    for (auto& [handle, object] : m_objects) g_object_unref(object);
  }

  int fd() const { return m_fd; }
  // Reads what arrived and answers each complete line; false once the program has gone.
  bool serve();

 private:
  WorkerMessage handle(const WorkerMessage& request);
  WorkerMessage attribute(AtspiAccessible* object, const std::string& name);
  // Takes over the caller's reference. Numbers start at 1 and are not reused, so an old handle
  // cannot come to mean a newer object. An object kept twice gets two handles with a reference
  // each, and each must be dropped separately.
  std::uint64_t keep(AtspiAccessible* object) {
    const std::uint64_t handle = m_next++;
    m_objects[handle] = object;
    return handle;
  }
  // The result is borrowed from m_objects. Null covers a missing, malformed or already dropped
  // handle, so handle needs just one check.
  AtspiAccessible* object(const WorkerMessage& handle) const {
    if (!handle.is_number_unsigned()) return nullptr;
    auto it = m_objects.find(handle.get<std::uint64_t>());
    return it == m_objects.end() ? nullptr : it->second;
  }
  WorkerMessage list(const std::vector<AtspiAccessible*>& objects) {
    WorkerMessage handles = WorkerMessage::array();
    for (AtspiAccessible* child : objects) handles.push_back(keep(child));
    return WorkerMessage{{"l", handles}};
  }
  bool write_line(const std::string& line);

  int m_fd;
  std::string m_input;
  std::map<std::uint64_t, AtspiAccessible*> m_objects;
  std::uint64_t m_next = 1;
};

bool Worker::write_line(const std::string& line) {
  std::string text = line + "\n";
  std::size_t done = 0;
  // A stream socket may accept only part of a long reply, so the loop continues from the first
  // unsent byte.
  while (done < text.size()) {
    ssize_t wrote = write(m_fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += std::size_t(wrote);
  }
  return true;
}

bool Worker::serve() {
  char buffer[65536];
  // One read per call, because the main loop calls again while data remains. The result 0 means
  // the other end has closed, which ends the worker.
  ssize_t got = read(m_fd, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) return false;
  m_input.append(buffer, std::size_t(got));
  // One request is small; anything this long is not the program speaking.
  if (m_input.size() > (std::size_t(1) << 24)) return false;
  // A read may end in the middle of a line or bring several. Complete lines are answered in order,
  // and an unfinished tail stays in m_input for the next call.
  for (std::size_t end; (end = m_input.find('\n')) != std::string::npos;) {
    const std::string line = m_input.substr(0, end);
    m_input.erase(0, end + 1);
    const WorkerMessage request = WorkerMessage::parse(line, nullptr, false);
    // Even a line that does not parse gets a reply: the client waits for one line per request and
    // would otherwise wait until its time limit.
    const WorkerMessage reply = request.is_object() ? handle(request) : WorkerMessage{{"v", nullptr}};
    if (!write_line(reply.dump())) return false;
  }
  return true;
}

WorkerMessage Worker::handle(const WorkerMessage& request) {
  // Drops come before the operation, so a request that names a handle in its own "drop" list no
  // longer finds it. Unknown or repeated handles are skipped, which keeps a reference from being
  // released twice.
  if (auto drop = request.find("drop"); drop != request.end() && drop->is_array())
    for (const WorkerMessage& handle : *drop)
      if (handle.is_number_unsigned())
        if (auto it = m_objects.find(handle.get<std::uint64_t>()); it != m_objects.end()) {
          g_object_unref(it->second);
          m_objects.erase(it);
        }
  const std::string op = request.value("op", "");
  if (op == "app") {
    const WorkerMessage pid = request.value("pid", WorkerMessage());
    if (!pid.is_number_integer()) return WorkerMessage{{"v", nullptr}};
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return WorkerMessage{{"v", nullptr}};
    // Makes the child list come from the bus again, so that an application started after an
    // earlier request can be found.
    atspi_accessible_clear_cache(desktop);
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* child : children_of(desktop)) {
      GError* error = nullptr;
      guint owner = atspi_accessible_get_process_id(child, &error);
      const bool failed = error != nullptr;
      if (error) g_error_free(error);
      // Both sides are compared as 64-bit signed numbers, so a pid of -1 does not match an
      // unsigned 4294967295. The first match keeps its reference for keep; the other children are
      // released below.
      if (!found && !failed && static_cast<std::int64_t>(owner) == pid.get<std::int64_t>()) {
        found = child;
        continue;
      }
      g_object_unref(child);
    }
    g_object_unref(desktop);
    return WorkerMessage{{"v", found ? WorkerMessage(keep(found)) : WorkerMessage()}};
  }
  AtspiAccessible* target = object(request.value("h", WorkerMessage()));
  // Operations from here on need a live object. The null reply for an unknown handle has the same
  // form as the one for an unknown operation.
  if (!target) return WorkerMessage{{"v", nullptr}};
  if (op == "attr") {
    const WorkerMessage name = request.value("name", WorkerMessage());
    return WorkerMessage{{"v", name.is_string() ? attribute(target, name.get<std::string>()) : WorkerMessage()}};
  }
  if (op == "press") return WorkerMessage{{"v", press(target)}};
  if (op == "set") {
    const WorkerMessage text = request.value("text", WorkerMessage());
    return WorkerMessage{{"v", text.is_string() && set_contents(target, text.get<std::string>())}};
  }
  if (op == "focus") {
    AtspiComponent* component = atspi_accessible_get_component_iface(target);
    if (!component) return WorkerMessage{{"v", false}};
    GError* error = nullptr;
    const bool done = atspi_component_grab_focus(component, &error);
    if (error) g_error_free(error);
    g_object_unref(component);
    return WorkerMessage{{"v", done && !error}};
  }
  return WorkerMessage{{"v", nullptr}};
}

WorkerMessage Worker::attribute(AtspiAccessible* object, const std::string& key) {
  // Values are polled while the application changes them: every read goes to the application.
  // (The cache stays on for libatspi's own bookkeeping: with it off, libatspi calls out from
  // inside its own message dispatch and deadlocks.)
  atspi_accessible_clear_cache(object);
  GError* error = nullptr;
  // Runs after the libatspi call in its argument has filled `error`. The string is taken first so
  // that it is freed on the failure path too. Null means no value, while an empty string is
  // returned as {"s": ""}.
  auto text = [&](gchar* value) -> WorkerMessage {
    std::string out = take_text(value);
    if (error) {
      g_error_free(error);
      return WorkerMessage();
    }
    return WorkerMessage{{"s", out}};
  };
  // Each read makes new handles, even for children listed before, so the program must drop those
  // of every reply.
  if (key == "AXChildren" || key == "AXWindows") return list(children_of(object));
  if (key == "AXIdentifier") return text(atspi_accessible_get_accessible_id(object, &error));
  if (key == "AXTitle") return text(atspi_accessible_get_name(object, &error));
  if (key == "AXRole") {
    std::string role = role_name(object);
    // "AXUnknown" is kept for a role that was read but has no mapping. When the role itself cannot
    // be read, the answer is null.
    if (role == "AXUnknown" && role_of(object) == ATSPI_ROLE_INVALID) return WorkerMessage();
    return WorkerMessage{{"s", role}};
  }
  if (key == "AXValue") {
    auto value = value_of(object);
    return value ? WorkerMessage{{"s", *value}} : WorkerMessage();
  }
  if (key == "AXPosition" || key == "AXSize") {
    auto rect = extents_of(object);
    if (!rect) return WorkerMessage();
    if (key == "AXPosition") return WorkerMessage{{"p", {rect->x, rect->y}}};
    return WorkerMessage{{"z", {rect->width, rect->height}}};
  }
  if (key == "AXFocused") return WorkerMessage{{"b", has_state(object, ATSPI_STATE_FOCUSED)}};
  if (key == "AXParent") {
    // The tree ends at the application for the driver; what AT-SPI places above it is not handed
    // out.
    if (role_of(object) == ATSPI_ROLE_APPLICATION) return WorkerMessage();
    AtspiAccessible* parent = atspi_accessible_get_parent(object, &error);
    if (error) {
      g_error_free(error);
      if (parent) g_object_unref(parent);
      return WorkerMessage();
    }
    return parent ? WorkerMessage{{"e", keep(parent)}} : WorkerMessage();
  }
  if (key == "AXMenuBar") {
    AtspiAccessible* bar = find_menu_bar(object);
    return bar ? WorkerMessage{{"e", keep(bar)}} : WorkerMessage();
  }
  return WorkerMessage();
}

}  // namespace

int run_atspi_worker(int fd) {
  Worker worker(fd);
  auto say = [fd](const char* line) { return write(fd, line, std::char_traits<char>::length(line)) > 0; };
  // atspi_init returns 0 on success and 1 when already initialised; larger values are errors.
  if (atspi_init() > 1) {
    say("{\"ready\":false}\n");
    return 1;
  }
  atspi_set_timeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS);
  if (!say("{\"ready\":true}\n")) return 1;
  // The default main context runs libatspi's own traffic; requests are answered from it too.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Carries both pointers through the single data argument of the callback. It lives on this stack
  // frame, which g_main_loop_run keeps in place until the loop has quit.
  struct Serving {
    Worker* worker;
    GMainLoop* loop;
  } serving{&worker, loop};
  // Hang-up and error also lead to serve, whose read then reports the end and stops the loop. Each
  // request is handled inside this callback, so the next is not read before the reply is written.
  g_unix_fd_add(
      fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto* s = static_cast<Serving*>(data);
        if (s->worker->serve()) return G_SOURCE_CONTINUE;
        g_main_loop_quit(s->loop);
        return G_SOURCE_REMOVE;
      },
      &serving);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}

}  // namespace glyphary
