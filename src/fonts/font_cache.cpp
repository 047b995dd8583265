/*
 * Keeps local copies of fonts under names derived from the source's path and stamp, so a changed
 * size or time leads to a new name and a fresh copy. local_copy reads the stamp, builds the name,
 * waits for its turn on that name, then copies to a temporary file and renames it into place.
 * existing_copy derives the same name but only looks. The turns are shared by the whole process,
 * not by one FontCache.
 */
#include "fonts/font_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "fonts/file_copy.h"
#include "platform/folders.h"
#include "platform/os_error.h"
#include "platform/siphash.h"

namespace glyphary {

namespace {

void append_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// lstat does not follow links, so even a dangling link counts as present.
bool exists_here(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Copies of the same source in the same state share one temporary name, so they take turns: the
// first makes the copy, the others find it done. The entry lives while someone holds or waits.
class CopyTurns {
 public:
  std::shared_ptr<std::mutex> acquire(const std::string& name) {
    std::lock_guard lock(m_mutex);
    // Drops entries whose mutex nobody holds any more, so the map does not grow with each font
    // copied.
    std::erase_if(m_turns, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = m_turns[name];
    auto turn = slot.lock();
    if (!turn) {
      turn = std::make_shared<std::mutex>();
      slot = turn;
    }
    // The map holds only a weak reference; the caller must keep this pointer for as long as it
    // uses the mutex.
    return turn;
  }

 private:
  std::mutex m_mutex;
  std::map<std::string, std::weak_ptr<std::mutex>> m_turns;
};

CopyTurns& copy_turns() {
  static CopyTurns turns;
  return turns;
}

}  // namespace

std::optional<SourceStamp::Time> normalized_time(std::int64_t seconds, std::int64_t nanoseconds) {
  // One borrow only: 10 s and -1 ns become 9 s and 999,999,999 ns, while -1,500,000,000 ns is
  // still negative afterwards and yields nothing.
  if (nanoseconds < 0) {
    seconds -= 1;
    nanoseconds += 1'000'000'000;
  }
  if (nanoseconds < 0 || nanoseconds > 999'999'999) return std::nullopt;
  return SourceStamp::Time{seconds, static_cast<std::uint32_t>(nanoseconds)};
}

std::expected<SourceStamp, std::string> read_source_stamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(os_error_text(errno));
  return SourceStamp{static_cast<std::uint64_t>(info.st_size), normalized_time(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)};
}

std::uint64_t cache_hash(const std::string& path, const SourceStamp& stamp) {
  std::string stream = path;
  stream.push_back(static_cast<char>(0xff));
  append_le(stream, stamp.size, 8);
  append_le(stream, stamp.modified ? 1 : 0, 8);
  if (stamp.modified) {
    append_le(stream, static_cast<std::uint64_t>(stamp.modified->seconds), 8);
    append_le(stream, stamp.modified->nanoseconds, 4);
  }
  return siphash13(stream);
}

std::string last_component(const std::string& path) {
  std::string rest = path;
  for (;;) {
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    // Dropping the dot exposes the slash before it to the next round: "/a/b.ttf/./" shrinks to
    // "/a/b.ttf/.", then "/a/b.ttf/", then "/a/b.ttf", giving "b.ttf".
    if (rest == "." || rest.ends_with("/.")) {
      rest.pop_back();
      continue;
    }
    break;
  }
  std::string last = rest.substr(rest.rfind('/') + 1);
  return last == ".." ? "" : last;
}

std::string cache_name(const std::string& path, const SourceStamp& stamp) {
  // Sixteen hex digits and the terminating zero.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(cache_hash(path, stamp)));
  return std::string(hex) + "-" + last_component(path);
}

std::string temporary_name(const std::string& name) {
  std::size_t dot = name.rfind('.');
  std::string temporary = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".part";
  // A source that itself ends in ".part" would be written straight under its cache name.
  if (temporary == name) temporary += ".part";
  return temporary;
}

std::expected<std::string, std::string> FontCache::local_copy(const std::string& source) const {
  auto stamp = read_source_stamp(source);
  if (!stamp) return std::unexpected(stamp.error());
  std::string name = cache_name(source, *stamp);
  std::error_code error;
  std::filesystem::create_directories(m_folder, error);
  if (error) return std::unexpected(os_error_text(error.value()));

  std::string target = join_path(m_folder, name);
  auto turn = copy_turns().acquire(name);
  std::unique_lock lock(*turn);
  // Checked only once the turn is held, so a thread that waited finds the copy the previous holder
  // finished.
  if (exists_here(target)) return target;
  std::string temporary = join_path(m_folder, temporary_name(name));
  if (auto copied = copy_file(source, temporary); !copied) {
    ::unlink(temporary.c_str());
    return std::unexpected("复制到本机失败：" + os_error_text(copied.error()));
  }
  // The rename stays within one folder and replaces the name in one step, so the target name never
  // shows a half-written copy.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Saved first, because unlink may overwrite errno.
    int rename_error = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(os_error_text(rename_error));
  }
  return target;
}

std::optional<std::string> FontCache::existing_copy(const std::string& source) const {
  auto stamp = read_source_stamp(source);
  if (!stamp) return std::nullopt;
  std::string target = join_path(m_folder, cache_name(source, *stamp));
  if (!exists_here(target)) return std::nullopt;
  return target;
}

}  // namespace glyphary
