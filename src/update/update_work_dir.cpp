#include "update/update_work_dir.h"

#include "platform/folders.h"

namespace glyphary {

std::string update_work_dir() { return join_path(temp_dir(), "quillon-client-update"); }

}  // namespace glyphary
