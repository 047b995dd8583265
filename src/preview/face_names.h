#pragma once
// The faces of a font file under the PostScript names the font core gives them: a static face by
// its name ID 6, each named instance of a variable face as the family prefix, "-" and the cleaned
// subfamily name. The preview finds the face the page names by this same rule, so it draws exactly
// the face the catalogue lists.
#include <cstdint>
#include <vector>

#include "preview/named_face.h"
#include "preview/sfnt_source.h"
#include "preview/table_record.h"

namespace glyphary {

// The table directory of the face at `index` (a later record with the same tag wins); empty when
// the file has no such face.
std::vector<TableRecord> face_tables(const FontBytesReader& read, std::uint64_t size, unsigned index);

// Whether the font core reads a face whose name and cmap tables cover these many bytes of its
// file: longer ones are no real tables, and the face is left out before anything opens it.
bool face_within_bounds(std::uint64_t name_extent, std::uint64_t cmap_extent);

// Every face in file order, as the font core lists them (faces without a name or cmap table, faces
// outside the bounds above and web-font data are left out). A variable face lists its named
// instances, then (not `listed`) its static name at the default coordinates. Work is bounded by
// the file size, so a hostile file cannot make it unbounded.
std::vector<NamedFace> named_faces(const FontBytesReader& read, std::uint64_t size);

}  // namespace glyphary
