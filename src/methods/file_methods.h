#pragma once
#include <vector>

#include "native/method_table.h"

namespace glyphary {

// list, stat, read, remove, readText, writeText.
// Runs on: blocking pool.
std::vector<NativeMethod> file_methods();

}  // namespace glyphary
