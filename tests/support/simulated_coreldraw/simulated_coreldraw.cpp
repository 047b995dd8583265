// A stand-in for CorelDRAW in the X11 tests: one GTK 3 window whose accessibility tree carries
// CorelDRAW's control identifiers, driven over AT-SPI and XTest like the real application.
//
//   simulated-coreldraw CONFIG.json
//
// The config (every member optional):
//   {"log": path, "families": [names it knows], "family": "...", "style": "...",
//    "styles": [popup titles], "selected": bool, "familyField": bool,
//    "popup": "shown" | "menu" | "none", "inspectorDelay": ms, "familyDelay": ms,
//    "noHan": [families without Han glyphs], "substitute": "family shown for them"}
//
// The document is one text object whose family, style and text sit on an undo stack that starts
// with two user edits. Return in the font box applies a known family (an unknown one is rejected
// and the box shows the current family again); a pick in the style popup applies a style; Ctrl+Z
// undoes one step. The "编辑" menu's Undo item names the newest step as CorelDRAW does: "撤销字体"
// for a family, "撤销字体样式" for a style, "撤销键入" for typed text, a bare "撤销" for none. Every edit, undo, key, activation and menu press is appended to the log as one
// JSON line stamped with the virtual time.
//
// Timed behaviours (the inspector opened through the "文本" menu, the family field catching up with
// a typed family) run on a virtual clock that only the test moves. Standard input takes one command
// per line and answers each with one JSON line on standard output:
//   state | step MS | select 0|1 | user-edit TEXT | user-font FAMILY | quit
// (user-edit appends to the text, user-font picks another family, each as the user would.)
// The first line on standard output is {"ready": true, "pid": N}, once the window is mapped.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

constexpr const char* FONT_BOX_ID = "586a5b77-b365-445b-900a-1a6cc5302cbf";
constexpr const char* STYLE_POPUP_ID = "64f4a4b9-d725-49c1-bc2a-715addb8856a";
constexpr const char* FAMILY_FIELD_ID = "f46490bb-71c4-22b4-45a3-8cdac8e81098";

struct Document {
  std::string family;
  std::string style;
  std::string text;
};

struct Simulation {
  Json config;
  std::string log_path;
  std::vector<std::string> families;
  std::vector<std::string> styles;
  std::vector<std::string> no_han;
  std::string substitute;
  bool family_field_wanted = false;
  int inspector_delay = 0;
  int family_delay = 0;
  std::string popup_mode;  // "shown", "menu" (opened by the Text menu item) or "none"

  Document document;
  std::vector<Document> undo_stack;  // states before each edit, newest last
  std::vector<std::string> undo_names;  // each edit's action, as the Undo item names it
  bool selected = true;

  std::uint64_t now = 0;
  std::multimap<std::uint64_t, std::function<void()>> timers;

  GtkWidget* window = nullptr;
  GtkWidget* property_bar = nullptr;
  GtkWidget* font_box = nullptr;
  GtkWidget* family_field = nullptr;
  GtkWidget* inspector = nullptr;
  GtkWidget* style_popup = nullptr;
  GtkWidget* canvas = nullptr;
  GtkWidget* undo_item = nullptr;
  gulong style_handler = 0;
  bool ready_sent = false;
};

Simulation sim;

void log_event(Json event) {
  event["t"] = sim.now;
  if (sim.log_path.empty()) return;
  std::ofstream out(sim.log_path, std::ios::app);
  out << event.dump() << '\n';
}

void answer(const Json& value) {
  std::string text = value.dump();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Delay 0 runs on the next main-loop turn; anything else waits for the test to step the clock.
void after(int delay, std::function<void()> work) {
  if (delay <= 0) {
    auto* job = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return;
  }
  sim.timers.emplace(sim.now + static_cast<std::uint64_t>(delay), std::move(work));
}

void step_clock(std::uint64_t ms) {
  std::uint64_t until = sim.now + ms;
  while (!sim.timers.empty() && sim.timers.begin()->first <= until) {
    auto node = sim.timers.extract(sim.timers.begin());
    sim.now = node.key();
    node.mapped()();
  }
  sim.now = until;
}

void set_id(GtkWidget* widget, const char* id) { atk_object_set_accessible_id(gtk_widget_get_accessible(widget), id); }

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string family_field_text() {
  if (!sim.substitute.empty() && contains(sim.no_han, sim.document.family)) return sim.substitute;
  return sim.document.family;
}

void show_canvas() {
  std::string text = sim.document.text + "\n" + sim.document.family + " · " + sim.document.style;
  gtk_label_set_text(GTK_LABEL(sim.canvas), text.c_str());
}

void show_style() {
  if (!sim.style_popup) return;
  auto at = std::find(sim.styles.begin(), sim.styles.end(), sim.document.style);
  g_signal_handler_block(sim.style_popup, sim.style_handler);
  gtk_combo_box_set_active(GTK_COMBO_BOX(sim.style_popup), at == sim.styles.end() ? -1 : int(at - sim.styles.begin()));
  g_signal_handler_unblock(sim.style_popup, sim.style_handler);
}

// Shows the document everywhere at once (after an undo or a user edit).
void show_document() {
  if (sim.font_box) gtk_entry_set_text(GTK_ENTRY(sim.font_box), sim.document.family.c_str());
  if (sim.family_field) gtk_entry_set_text(GTK_ENTRY(sim.family_field), family_field_text().c_str());
  show_style();
  show_canvas();
}

void show_undo_item() {
  if (!sim.undo_item) return;
  const std::string title = "撤销" + (sim.undo_names.empty() ? std::string() : sim.undo_names.back());
  gtk_menu_item_set_label(GTK_MENU_ITEM(sim.undo_item), title.c_str());
  gtk_widget_set_sensitive(sim.undo_item, !sim.undo_names.empty());
}

void edit(const Document& next, const char* action, Json event) {
  sim.undo_stack.push_back(sim.document);
  sim.undo_names.push_back(action);
  sim.document = next;
  log_event(std::move(event));
  show_canvas();
  show_undo_item();
}

void undo() {
  if (sim.undo_stack.empty()) {
    log_event({{"ev", "undo"}, {"empty", true}});
    return;
  }
  sim.document = sim.undo_stack.back();
  sim.undo_stack.pop_back();
  sim.undo_names.pop_back();
  show_undo_item();
  log_event(
      {{"ev", "undo"}, {"family", sim.document.family}, {"style", sim.document.style}, {"text", sim.document.text}});
  show_document();
}

void on_font_box_activate(GtkEntry* entry, gpointer) {
  std::string typed = gtk_entry_get_text(entry);
  if (!contains(sim.families, typed)) {
    log_event({{"ev", "reject"}, {"value", typed}});
    gtk_entry_set_text(entry, sim.document.family.c_str());
    return;
  }
  if (typed == sim.document.family) return;
  Document next = sim.document;
  next.family = typed;
  edit(next, "字体", {{"ev", "edit"}, {"what", "family"}, {"value", typed}});
  after(sim.family_delay, [] {
    if (sim.family_field) gtk_entry_set_text(GTK_ENTRY(sim.family_field), family_field_text().c_str());
  });
}

void on_style_changed(GtkComboBox* combo, gpointer) {
  gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo));
  std::string picked = text ? text : "";
  g_free(text);
  if (picked.empty() || picked == sim.document.style) return;
  Document next = sim.document;
  next.style = picked;
  edit(next, "字体样式", {{"ev", "edit"}, {"what", "style"}, {"value", picked}});
}

void build_font_box() {
  if (sim.font_box) return;
  sim.font_box = gtk_entry_new();
  set_id(sim.font_box, FONT_BOX_ID);
  gtk_entry_set_text(GTK_ENTRY(sim.font_box), sim.document.family.c_str());
  g_signal_connect(sim.font_box, "activate", G_CALLBACK(on_font_box_activate), nullptr);
  gtk_box_pack_start(GTK_BOX(sim.property_bar), sim.font_box, TRUE, TRUE, 0);
  gtk_box_reorder_child(GTK_BOX(sim.property_bar), sim.font_box, 0);
  gtk_widget_show(sim.font_box);
}

// CorelDRAW shows its font box only while text is selected: gone means gone from the tree too.
void select_text(bool on) {
  sim.selected = on;
  if (on) {
    build_font_box();
  } else if (sim.font_box) {
    gtk_widget_destroy(sim.font_box);
    sim.font_box = nullptr;
  }
}

void open_inspector() {
  if (sim.style_popup) return;
  sim.style_popup = gtk_combo_box_text_new();
  for (const auto& title : sim.styles)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(sim.style_popup), title.c_str());
  set_id(sim.style_popup, STYLE_POPUP_ID);
  sim.style_handler = g_signal_connect(sim.style_popup, "changed", G_CALLBACK(on_style_changed), nullptr);
  show_style();
  gtk_box_pack_start(GTK_BOX(sim.inspector), gtk_label_new("样式"), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(sim.inspector), sim.style_popup, FALSE, FALSE, 0);
  gtk_widget_show_all(sim.inspector);
  log_event({{"ev", "inspector"}});
}

void on_text_item(GtkMenuItem*, gpointer) {
  log_event({{"ev", "menu"}, {"item", "Text"}});
  if (sim.popup_mode != "none") after(sim.inspector_delay, open_inspector);
}

std::string key_name(const GdkEventKey* key) {
  guint lower = gdk_keyval_to_lower(key->keyval);
  const char* name = gdk_keyval_name(lower);
  return name ? name : std::to_string(lower);
}

gboolean on_key(GtkWidget*, GdkEventKey* key, gpointer) {
  Json mods = Json::array();
  if (key->state & GDK_CONTROL_MASK) mods.push_back("ctrl");
  if (key->state & GDK_SHIFT_MASK) mods.push_back("shift");
  if (key->state & GDK_MOD1_MASK) mods.push_back("alt");
  if (key->state & GDK_SUPER_MASK) mods.push_back("super");
  std::string name = key_name(key);
  log_event({{"ev", "key"}, {"key", name}, {"mods", mods}});
  if ((key->state & GDK_CONTROL_MASK) && name == "z") {
    undo();
    return TRUE;
  }
  return FALSE;
}

void on_active(GObject*, GParamSpec*, gpointer) {
  log_event({{"ev", gtk_window_is_active(GTK_WINDOW(sim.window)) ? "activate" : "deactivate"}});
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) {
  if (!sim.ready_sent) {
    sim.ready_sent = true;
    answer({{"ready", true}, {"pid", getpid()}});
  }
  return FALSE;
}

bool style_menu_open() {
  gboolean shown = FALSE;
  if (sim.style_popup) g_object_get(sim.style_popup, "popup-shown", &shown, nullptr);
  return shown;
}

Json state() {
  return {{"family", sim.document.family},
          {"style", sim.document.style},
          {"text", sim.document.text},
          {"undo", sim.undo_stack.size()},
          {"undoItem", sim.undo_item ? Json(gtk_menu_item_get_label(GTK_MENU_ITEM(sim.undo_item))) : Json(nullptr)},
          {"selected", sim.selected},
          {"inspector", sim.style_popup != nullptr},
          {"styleMenuOpen", style_menu_open()},
          {"familyField", sim.family_field ? Json(gtk_entry_get_text(GTK_ENTRY(sim.family_field))) : Json(nullptr)},
          {"fontBox", sim.font_box ? Json(gtk_entry_get_text(GTK_ENTRY(sim.font_box))) : Json(nullptr)},
          {"now", sim.now}};
}

void run_command(const std::string& line) {
  std::string verb = line.substr(0, line.find(' '));
  std::string rest = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
  if (verb == "state") {
    answer(state());
  } else if (verb == "step") {
    step_clock(std::strtoull(rest.c_str(), nullptr, 10));
    answer({{"ok", true}, {"now", sim.now}});
  } else if (verb == "select") {
    select_text(rest == "1");
    answer({{"ok", true}});
  } else if (verb == "user-edit") {
    Document next = sim.document;
    next.text += rest;
    edit(next, "键入", {{"ev", "user-edit"}, {"text", next.text}});
    show_document();
    answer({{"ok", true}});
  } else if (verb == "user-font") {
    Document next = sim.document;
    next.family = rest;
    edit(next, "字体", {{"ev", "user-edit"}, {"family", next.family}});
    show_document();
    answer({{"ok", true}});
  } else if (verb == "quit") {
    answer({{"ok", true}});
    gtk_main_quit();
  } else {
    answer({{"ok", false}, {"error", "unknown command " + verb}});
  }
}

gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer) {
  if (condition & (G_IO_HUP | G_IO_ERR)) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  gchar* line = nullptr;
  gsize length = 0;
  GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  if (line) {
    std::string text(line);
    g_free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) run_command(text);
  }
  return G_SOURCE_CONTINUE;
}

std::vector<std::string> strings(const Json& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const auto& item : value)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

void build_window() {
  sim.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(sim.window), "CorelDRAW (simulated)");
  gtk_window_set_default_size(GTK_WINDOW(sim.window), 640, 360);
  gtk_window_move(GTK_WINDOW(sim.window), 40, 40);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_add(GTK_CONTAINER(sim.window), column);

  GtkWidget* menu_bar = gtk_menu_bar_new();
  for (const char* title : {"文件", "编辑"}) {
    GtkWidget* item = gtk_menu_item_new_with_label(title);
    GtkWidget* menu = gtk_menu_new();
    if (std::string(title) == "编辑") {
      sim.undo_item = gtk_menu_item_new_with_label("撤销");
      g_signal_connect(sim.undo_item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer) { undo(); }), nullptr);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), sim.undo_item);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label("…"));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_bar), item);
  }
  GtkWidget* text_menu = gtk_menu_item_new_with_label("文本");
  GtkWidget* text_items = gtk_menu_new();
  gtk_menu_shell_append(GTK_MENU_SHELL(text_items), gtk_menu_item_new_with_label("段落"));
  GtkWidget* text_item = gtk_menu_item_new_with_label("Text");
  g_signal_connect(text_item, "activate", G_CALLBACK(on_text_item), nullptr);
  gtk_menu_shell_append(GTK_MENU_SHELL(text_items), text_item);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(text_menu), text_items);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu_bar), text_menu);
  gtk_box_pack_start(GTK_BOX(column), menu_bar, FALSE, FALSE, 0);

  sim.property_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(column), sim.property_bar, FALSE, FALSE, 0);
  if (sim.family_field_wanted) {
    sim.family_field = gtk_entry_new();
    gtk_editable_set_editable(GTK_EDITABLE(sim.family_field), FALSE);
    set_id(sim.family_field, FAMILY_FIELD_ID);
    gtk_box_pack_end(GTK_BOX(sim.property_bar), sim.family_field, TRUE, TRUE, 0);
  }

  sim.inspector = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(column), sim.inspector, FALSE, FALSE, 0);

  sim.canvas = gtk_label_new("");
  gtk_box_pack_start(GTK_BOX(column), sim.canvas, TRUE, TRUE, 0);

  g_signal_connect(sim.window, "key-press-event", G_CALLBACK(on_key), nullptr);
  g_signal_connect(sim.window, "notify::is-active", G_CALLBACK(on_active), nullptr);
  g_signal_connect(sim.window, "map-event", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect(sim.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) {
    std::ifstream in(argv[1]);
    sim.config = Json::parse(in, nullptr, false);
    if (!sim.config.is_object()) {
      std::fprintf(stderr, "simulated-coreldraw: unreadable config %s\n", argv[1]);
      return 2;
    }
  } else {
    sim.config = Json::object();
  }
  const Json& c = sim.config;
  auto text = [&](const char* key, const char* fallback) {
    return c.contains(key) && c[key].is_string() ? c[key].get<std::string>() : std::string(fallback);
  };
  sim.log_path = text("log", "");
  sim.families = strings(c.value("families", Json::array()));
  sim.styles = c.contains("styles") ? strings(c["styles"]) : std::vector<std::string>{"常规", "粗体", "斜体", "粗斜体"};
  sim.no_han = strings(c.value("noHan", Json::array()));
  sim.substitute = text("substitute", "");
  sim.family_field_wanted = c.value("familyField", false);
  sim.inspector_delay = c.value("inspectorDelay", 0);
  sim.family_delay = c.value("familyDelay", 0);
  sim.document = {text("family", "Initial"), text("style", "常规"), "文字"};
  if (!contains(sim.families, sim.document.family)) sim.families.push_back(sim.document.family);

  build_window();
  // The document arrives with two edits of the user's own on its undo stack.
  for (const char* typed : {"一", "二"}) {
    Document next = sim.document;
    next.text += typed;
    edit(next, "键入", {{"ev", "user-edit"}, {"text", next.text}});
  }
  select_text(c.value("selected", true));
  sim.popup_mode = text("popup", "shown");
  if (sim.popup_mode == "shown") open_inspector();
  show_document();

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, nullptr);
  gtk_widget_show_all(sim.window);
  gtk_main();
  return 0;
}
