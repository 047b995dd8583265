#pragma once
// The font cache: local copies of fonts that lie on remote volumes, named by a hash of the
// source's path, size and modification time so that a copy is made once per state of the source.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace glyphary {

// What a copy's name depends on besides the path, as the system reports it (links followed).
struct SourceStamp {
  std::uint64_t size = 0;
  struct Time {
    std::int64_t seconds = 0;       // since 1970, signed
    std::uint32_t nanoseconds = 0;  // 0 to 999,999,999
  };
  std::optional<Time> modified;  // missing only when the system's time cannot be normalised
};

// The stamp of `path`, or the system's error text.
std::expected<SourceStamp, std::string> read_source_stamp(const std::string& path);

// Normalises a time whose nanoseconds may be negative: one second is borrowed; a time still out of
// range is missing.
std::optional<SourceStamp::Time> normalized_time(std::int64_t seconds, std::int64_t nanoseconds);

// The hash of the path, 0xFF, the size, the presence of the time and the time, little-endian.
std::uint64_t cache_hash(const std::string& path, const SourceStamp& stamp);

// 16 lower-case hex digits of the hash, "-", and the source's last path component.
std::string cache_name(const std::string& path, const SourceStamp& stamp);

// The name a copy is written under before it is renamed to `name`: the extension replaced by
// "part", or "part" added when there is none.
std::string temporary_name(const std::string& name);

// The last component of a path, trailing "/" and "/." ignored; "" for a path ending in "..", or for
// "/" and "".
std::string last_component(const std::string& path);

class FontCache {
 public:
  explicit FontCache(std::string folder) : m_folder(std::move(folder)) {}
  const std::string& folder() const { return m_folder; }

  // The cache copy of `source`, made when there is none yet; the error is the row's text.
  std::expected<std::string, std::string> local_copy(const std::string& source) const;

  // The existing cache copy of `source`, without copying or creating anything.
  std::optional<std::string> existing_copy(const std::string& source) const;

 private:
  std::string m_folder;
};

}  // namespace glyphary
