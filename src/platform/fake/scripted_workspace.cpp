/*
 * Answers workspace and permission queries from a JSON script. Each query parses the file again
 * into a local document, picks out its member and checks the type before using it. No parsed state
 * is kept between calls, so two queries in a row may see different scripts. Anything unusable
 * turns into an empty result or 0, not an error.
 */
#include "platform/fake/scripted_workspace.h"

#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

namespace glyphary {
namespace {

using Json = nlohmann::json;

Json read_script(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Json::object();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions off, bad JSON parses to a discarded value, which is not an object and so ends
  // as the empty script.
  Json script = Json::parse(text, nullptr, false);
  return script.is_object() ? script : Json::object();
}

std::optional<std::string> text_member(const Json& app, const char* key) {
  auto it = app.find(key);
  if (it == app.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

RunningApplication application_of(const Json& app) {
  RunningApplication out;
  if (!app.is_object()) return out;
  out.bundle_identifier = text_member(app, "bundle");
  out.bundle_path = text_member(app, "path");
  out.localized_name = text_member(app, "name");
  auto pid = app.find("pid");
  if (pid != app.end() && pid->is_number_integer()) {
    auto value = pid->get<std::int64_t>();
    // Checked before narrowing: a pid of 4294967297 would otherwise be cut to 1 and name another
    // process.
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
      out.process_identifier = static_cast<std::int32_t>(value);
  }
  return out;
}

// The reference points into `script` or at the static empty array, so the caller must keep
// `script` alive while using it.
const Json& apps_of(const Json& script) {
  static const Json none = Json::array();
  auto it = script.find("apps");
  return it != script.end() && it->is_array() ? *it : none;
}

}  // namespace

std::vector<RunningApplication> ScriptedWorkspace::running_applications() {
  Json script = read_script(m_file);
  std::vector<RunningApplication> out;
  for (const Json& app : apps_of(script)) out.push_back(application_of(app));
  return out;
}

std::optional<RunningApplication> ScriptedWorkspace::frontmost_application() {
  Json script = read_script(m_file);
  const Json& apps = apps_of(script);
  auto it = script.find("frontmost");
  // The parser stores integers from 0 up as unsigned, so null, -1 and 1.5 all mean no frontmost
  // application.
  if (it == script.end() || !it->is_number_unsigned()) return std::nullopt;
  auto index = it->get<std::uint64_t>();
  if (index >= apps.size()) return std::nullopt;
  return application_of(apps[index]);
}

std::int32_t ScriptedWorkspace::automation_status(const std::string& bundle) {
  Json script = read_script(m_file);
  for (const Json& app : apps_of(script)) {
    // An application without a bundle compares unequal to every string, even an empty one.
    if (!app.is_object() || text_member(app, "bundle") != bundle) continue;
    auto it = app.find("automation");
    if (it == app.end() || !it->is_number_integer()) return 0;
    auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(value);
  }
  return 0;
}

std::optional<bool> ScriptedWorkspace::ax_trusted() {
  Json script = read_script(m_file);
  auto it = script.find("axTrusted");
  if (it == script.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace glyphary
