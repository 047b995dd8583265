#include "methods/file_methods.h"

#include <cstdint>

#include "methods/file_listing.h"
#include "methods/file_reading.h"
#include "methods/file_writing.h"
#include "native/args.h"
#include "native/unsupported.h"

namespace glyphary {
namespace {

// A byte count counts only as a non-negative integer literal within 64 bits; a fraction
// (10.0), an exponent, a negative number or any other type reads as 0.
std::uint64_t count_arg(const Json& a, const char* key) {
  const Json& v = member_arg(a, key);
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return 0;
}

}  // namespace

Reply run_file_method(const std::string& m, const Json& a) {
  if (m == "list") return list_dir(string_arg(a, "dir"));
  if (m == "stat") return stat_path(string_arg(a, "path"));
  if (m == "read") return read_range(string_arg(a, "path"), count_arg(a, "offset"), count_arg(a, "length"));
  if (m == "readText") return read_text(string_arg(a, "path"));
  if (m == "writeText") return write_text(string_arg(a, "path"), string_arg(a, "text"));
  if (m == "remove") return remove_file(string_arg(a, "path"));
  return unsupported_method(m);
}

}  // namespace glyphary
