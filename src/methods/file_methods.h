#pragma once
#include <string>

#include "native/json.h"

namespace glyphary {

// list, stat, read, remove, readText, writeText.
// Runs on: blocking pool.
Reply run_file_method(const std::string& m, const Json& a);

}  // namespace glyphary
