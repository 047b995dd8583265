#include "methods/file_methods.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "methods/fail_errno.h"
#include "methods/file_listing.h"
#include "methods/file_reading.h"
#include "methods/file_writing.h"
#include "native/args.h"

namespace glyphary {
namespace {

// A byte count counts only as a non-negative integer literal within 64 bits; a fraction
// (10.0), an exponent, a negative number or any other type is none.
std::optional<std::uint64_t> strict_count(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// The single range's `offset` and `length`: a count that is none reads as 0.
std::uint64_t count_arg(const Json& a, const char* key) { return strict_count(member_arg(a, key)).value_or(0); }

// A list of [offset, length] pairs, taken strictly: anything but pairs of plain counts is a
// caller's mistake, refused (EINVAL) rather than read as some other range.
bool parse_ranges(const Json& list, std::vector<ByteRange>& ranges) {
  if (!list.is_array()) {
    errno = EINVAL;
    return false;
  }
  if (list.size() > kMaxRanges) {
    errno = E2BIG;
    return false;
  }
  ranges.reserve(ranges.size() + list.size());
  for (const Json& pair : list) {
    auto offset = pair.is_array() && pair.size() == 2 ? strict_count(pair[0]) : std::nullopt;
    auto length = pair.is_array() && pair.size() == 2 ? strict_count(pair[1]) : std::nullopt;
    if (!offset || !length) {
      errno = EINVAL;
      return false;
    }
    ranges.push_back({*offset, *length});
  }
  return true;
}

// `read` with `ranges` [[offset, length], ...] reads several parts of one file in one call. Unlike
// the single range's counts, the list is taken strictly.
Reply read_parts(const std::string& path, const Json& list) {
  std::vector<ByteRange> ranges;
  if (!parse_ranges(list, ranges)) return fail_errno();
  return read_ranges(path, ranges);
}

// `read` with `files` [{path, ranges}, ...] reads parts of several files in one call, each file's
// ranges taken as strictly as `ranges`; the whole list is checked before any file is opened.
Reply read_several(const Json& list) {
  if (!list.is_array()) {
    errno = EINVAL;
    return fail_errno();
  }
  if (list.size() > kMaxFiles) {
    errno = E2BIG;
    return fail_errno();
  }
  std::vector<FileRanges> files;
  files.reserve(list.size());
  std::size_t count = 0;
  for (const Json& item : list) {
    if (!item.is_object()) {
      errno = EINVAL;
      return fail_errno();
    }
    FileRanges file{string_arg(item, "path"), {}};
    if (!parse_ranges(member_arg(item, "ranges"), file.ranges)) return fail_errno();
    count += file.ranges.size();
    if (count > kMaxRanges) {
      errno = E2BIG;
      return fail_errno();
    }
    files.push_back(std::move(file));
  }
  return read_files(files);
}

// `read`: several files, several parts of one, or one range.
Reply read(const Json& a) {
  if (!member_arg(a, "files").is_null()) return read_several(member_arg(a, "files"));
  if (!member_arg(a, "ranges").is_null()) return read_parts(string_arg(a, "path"), member_arg(a, "ranges"));
  return read_range(string_arg(a, "path"), count_arg(a, "offset"), count_arg(a, "length"));
}

}  // namespace

std::vector<NativeMethod> file_methods() {
  return {
      {"list", MethodHome::BlockingHeld, [](const Json& a) { return list_dir(string_arg(a, "dir")); }},
      {"stat", MethodHome::BlockingHeld, [](const Json& a) { return stat_path(string_arg(a, "path")); }},
      {"read", MethodHome::BlockingHeld, read},
      {"remove", MethodHome::BlockingHeld, [](const Json& a) { return remove_file(string_arg(a, "path")); }},
      {"readText", MethodHome::BlockingHeld, [](const Json& a) { return read_text(string_arg(a, "path")); }},
      {"writeText", MethodHome::BlockingHeld,
       [](const Json& a) { return write_text(string_arg(a, "path"), string_arg(a, "text")); }},
  };
}

}  // namespace glyphary
