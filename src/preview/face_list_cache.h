#pragma once
// The parsed face lists of font files by file identity, bounded in bytes: a file is parsed once
// however often the previews open and close it, and again once it changes (a new identity).
#include <cstddef>
#include <memory>

#include "preview/bounded_cache.h"
#include "preview/face_list.h"

namespace glyphary {

inline std::size_t face_list_bytes(const std::shared_ptr<const FaceList>& list) { return list->bytes(); }

using FaceListCache = BoundedCache<std::shared_ptr<const FaceList>, face_list_bytes>;

}  // namespace glyphary
