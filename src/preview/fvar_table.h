#pragma once
// The font variations table ("fvar"): the named instances of a variable face, named as the font
// core names them: the family prefix, "-" and the cleaned subfamily name.
#include <string_view>
#include <vector>

#include "preview/named_face.h"
#include "preview/name_table.h"

namespace glyphary {

// Real variation tables hold a few KiB; a longer one is not read, and the face stays one face
// under its own names, as the font core keeps it.
inline constexpr std::uint64_t kFvarTableMaxBytes = 1u << 20;

// Appends the instances of the face at `index` in table order; `names` is the face's naming table.
void add_instances(std::string_view fvar, const NameTable& names, unsigned index, std::vector<NamedFace>& out);

}  // namespace glyphary
