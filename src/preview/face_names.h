#pragma once
// The faces of a font file under the PostScript names the font core gives them: a static face by
// its name ID 6, each named instance of a variable face as the family prefix, "-" and the cleaned
// subfamily name. The preview finds the face the page names by this same rule, so it draws exactly
// the face the catalogue lists.
#include <cstdint>
#include <vector>

#include "preview/face_list.h"
#include "preview/sfnt_source.h"
#include "preview/table_record.h"

namespace glyphary {

// The table directory of the face at `index` (a later record with the same tag wins); empty when
// the file has no such face.
std::vector<TableRecord> face_tables(const FontBytesReader& read, std::uint64_t size, unsigned index);

// Every face in file order, as the font core lists them, by its rules and within its bounds: faces
// without a name or cmap table, faces whose name or cmap table is longer than any real one, and
// web-font data are left out; a face a collection lists twice is parsed once and listed twice. A
// variable face lists its named instances, then (not `listed`) its static name at the default
// coordinates. Work is bounded by the file size, as the core bounds it, so a hostile file cannot
// make it unbounded and both sides give up on the same faces.
FaceList named_faces(const FontBytesReader& read, std::uint64_t size);

}  // namespace glyphary
