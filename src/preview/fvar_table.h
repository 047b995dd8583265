#pragma once
// The font variations table ("fvar"): the named instances of a variable face, named as the font
// core names them: the family prefix, "-" and the cleaned subfamily name.
#include <cstdint>
#include <string_view>
#include <vector>

#include "preview/name_table.h"
#include "preview/named_face.h"
#include "preview/sfnt_source.h"

namespace glyphary {

// Real variation tables hold a few KiB; a longer one is not read, and the face stays one face
// under its own names, as the font core keeps it.
inline constexpr std::uint64_t kFvarTableMaxBytes = 1u << 20;

// Appends the instances of the face at `index` in table order; `fvar` is the table's bytes, which
// start at `offset` in the file, and `names` the face's naming table. Each instance notes where
// its coordinates lie, not the coordinates: a table may claim 65,535 axes for every instance.
void add_instances(std::string_view fvar, std::uint64_t offset, const NameTable& names, unsigned index, std::vector<NamedFace>& out);

// The design coordinates (16.16) of `face`, read from its instance record; none for a static face.
std::vector<std::int32_t> instance_coordinates(const FontBytesReader& read, const NamedFace& face);

}  // namespace glyphary
