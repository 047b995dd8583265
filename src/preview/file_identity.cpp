/*
 * Turns a stat result into a file identity, with the modification time folded into one nanosecond
 * count, and joins the four numbers with colons as a text key.
 */
#include "preview/file_identity.h"

namespace glyphary {

FileIdentity FileIdentity::of(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size,
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string FileIdentity::key() const {
  return std::to_string(device) + ":" + std::to_string(inode) + ":" + std::to_string(size) + ":" + std::to_string(mtime_ns);
}

}  // namespace glyphary
