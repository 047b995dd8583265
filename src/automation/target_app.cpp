/*
 * Turns the workspace's running applications into target records and those records into JSON. The
 * bundle identifier alone decides the kind; an application that fails a step is left out without
 * an error.
 */
#include "automation/target_app.h"

#include <string_view>

namespace glyphary {

const char* kind_text(TargetKind kind) {
  switch (kind) {
    case TargetKind::Photoshop: return "ps";
    case TargetKind::Illustrator: return "ai";
    case TargetKind::InDesign: return "id";
    case TargetKind::CorelDraw: return "cdr";
  }
  // Reached only by a value outside the enumerators; a new kind needs its own case above.
  return "";
}

std::optional<TargetKind> kind_of_bundle(const std::string& bundle) {
  std::string_view id = bundle;
  // Byte comparisons, case-sensitive; the prefixes do not overlap.
  if (id.starts_with("com.adobe.Photoshop")) return TargetKind::Photoshop;
  if (id.starts_with("com.adobe.illustrator")) return TargetKind::Illustrator;
  if (id.starts_with("com.adobe.InDesign")) return TargetKind::InDesign;
  // Both ends are tested, so another program of the suite, with a different last part, is not
  // taken. The middle is free: "com.corel.coreldrawsuite.x.coreldraw" matches.
  if (id.starts_with("com.corel.coreldrawsuite.") && id.ends_with(".coreldraw")) return TargetKind::CorelDraw;
  return std::nullopt;
}

std::optional<TargetApp> classify_app(const RunningApplication& app) {
  if (!app.bundle_identifier) return std::nullopt;
  auto kind = kind_of_bundle(*app.bundle_identifier);
  if (!kind) return std::nullopt;
  if (!app.bundle_path) return std::nullopt;
  return TargetApp{
      .name = app.localized_name.value_or(*app.bundle_identifier),
      .path = *app.bundle_path,
      .bundle = *app.bundle_identifier,
      .kind = *kind,
      .pid = app.process_identifier,
  };
}

std::vector<TargetApp> running_design_apps(Workspace& workspace) {
  std::vector<TargetApp> out;
  // Two processes of one application give two records, told apart by pid.
  for (const RunningApplication& app : workspace.running_applications())
    if (auto target = classify_app(app)) out.push_back(std::move(*target));
  return out;
}

Json target_json(const TargetApp& target) {
  return Json{
      {"kind", kind_text(target.kind)}, {"name", target.name},  {"path", target.path},
      {"bundle", target.bundle},        {"pid", target.pid},
  };
}

}  // namespace glyphary
