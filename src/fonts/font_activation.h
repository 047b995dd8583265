#pragma once
// Switching font files on and off for the login session or this process, one result row per path.
#include <string>
#include <vector>

#include "native/json.h"
#include "platform/font_manager.h"
#include "platform/volume_info.h"

namespace glyphary {

enum class Activation { on, off };

// Where activation looks: the home folder (for the cloud-folder prefixes of the remote test) and
// the font cache folder.
struct ActivationPlaces {
  std::string home;
  std::string cache_folder;
};

// One row {path, ok, local | error} per path, in order; a problem with one path never stops the
// others. In session scope a remote file is switched on through its cache copy.
Json activate_fonts(Activation activation, const std::vector<std::string>& paths, FontScope scope,
                    const ActivationPlaces& places, FontManager& fonts, VolumeInfo& volumes);

}  // namespace glyphary
