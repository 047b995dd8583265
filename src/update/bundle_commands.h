#pragma once
// The system commands that unpack and copy application bundles, run by argument vector. On this
// platform unzip and cp do the work; there is no quarantine attribute to clear.
#include <string>

namespace glyphary {

// Unpacks the zip archive `archive` into the existing folder `folder`. False when the command
// cannot be started or fails. Blocks.
bool unpack_archive(const std::string& archive, const std::string& folder);

// Copies the bundle `source` to `target`, keeping links, modes and times. False when the command
// cannot be started or fails. Blocks.
bool copy_bundle(const std::string& source, const std::string& target);

// Lets the freshly installed bundle start without the system's download warning. Nothing to do
// here: this platform marks no downloaded file.
void clear_quarantine(const std::string& bundle);

}  // namespace glyphary
