#pragma once
#include <string>

namespace glyphary {

// The self-update's work folder: "quillon-client-update" in the system's temporary folder. It
// holds the download "update.zip" and the unpacked folder "x".
std::string update_work_dir();

}  // namespace glyphary
