#pragma once
// The target record: one running design application, recognised by its bundle identifier.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/json.h"
#include "platform/workspace.h"

namespace glyphary {

enum class TargetKind { Photoshop, Illustrator, InDesign, CorelDraw };

// "ps", "ai", "id" or "cdr".
const char* kind_text(TargetKind kind);

struct TargetApp {
  std::string name;    // localized name, else the bundle identifier
  std::string path;    // the application bundle; AppleScript addresses the application by it
  std::string bundle;  // bundle identifier
  TargetKind kind = TargetKind::Photoshop;
  std::int32_t pid = 0;

  bool operator==(const TargetApp&) const = default;
};

// The kind whose bundle-identifier rule matches, tested in the order ps, ai, id, cdr.
std::optional<TargetKind> kind_of_bundle(const std::string& bundle);

// The record of `app` when it is one of the four design applications: it needs a bundle identifier
// that matches a rule and a bundle path.
std::optional<TargetApp> classify_app(const RunningApplication& app);

// Every running design application, in the workspace's order.
std::vector<TargetApp> running_design_apps(Workspace& workspace);

// {kind, name, path, bundle, pid}: what the page sees.
Json target_json(const TargetApp& target);

}  // namespace glyphary
