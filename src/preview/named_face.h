#pragma once
// One face of a font file as the catalogue names it, and where the preview finds it in the file.
#include <cstdint>
#include <string>

namespace glyphary {

struct NamedFace {
  std::string ps;
  unsigned index = 0;  // the face's index in the file (0 unless a collection)
  // A named instance's design coordinates: `axes` signed 16.16 values at `coordinates` in the
  // file, inside its instance record, read when the face is drawn. No axes: a static face, or a
  // variable face at its default.
  std::uint64_t coordinates = 0;
  std::uint32_t axes = 0;
  bool listed = true;  // false: a variable face's own name, found but not listed
};

}  // namespace glyphary
