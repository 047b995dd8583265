/*
 * Scans rows in order, so the first of two equal names wins.
 */
#include "native/method_table.h"

namespace glyphary {

const NativeMethod* MethodTable::find(std::string_view name) const {
  for (const NativeMethod& row : m_rows)
    if (row.name == name) return &row;
  return nullptr;
}

}  // namespace glyphary
