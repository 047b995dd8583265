#pragma once
// What tells one version of a file from another: a file replaced or rewritten gets a new identity.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace glyphary {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;

  static FileIdentity of(const struct stat& st);
  std::string key() const;
};

}  // namespace glyphary
