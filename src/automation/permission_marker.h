#pragma once
#include <optional>
#include <string>

#include "native/context.h"

namespace glyphary {

// "quillon-client-ask-permission" in the program's private folder; empty when there is none.
std::string permission_marker_path();

// The marker's text when `path` is a regular file of ours (a link is not followed); anything else
// placed under its name is ignored rather than replayed.
std::optional<std::string> read_permission_marker(const std::string& path);

// Writes `bundle` as the marker's whole content, replacing whatever lay under its name (a link is
// replaced itself, never followed): a fresh private file renamed over it. False when it failed.
bool write_permission_marker(const std::string& bundle);

// Replays a permission request that a previous run left in the marker file: the application it
// names becomes the current target and the permission warm-up starts. Only a regular file
// of ours holding UTF-8 counts; the marker is removed in every case. Reports no error.
void replay_permission_marker(NativeContext& context);

}  // namespace glyphary
