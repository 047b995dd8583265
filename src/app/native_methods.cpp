/*
 * Joins the method rows of all the rooms into one table, the inline rows first.
 */
#include "app/native_methods.h"

#include "automation/automation_methods.h"
#include "fonts/font_methods.h"
#include "methods/file_methods.h"
#include "methods/inline_methods.h"
#include "update/update_methods.h"

namespace glyphary {

MethodTable make_native_methods(NativeContext& context) {
  std::vector<NativeMethod> rows = inline_methods(context);
  // Each list is copied out of the initializer list, whose elements are const; that copy is what
  // lets its rows be moved.
  for (auto more : {file_methods(), update_methods(context), automation_methods(context), font_methods(context)})
    for (NativeMethod& row : more) rows.push_back(std::move(row));
  return MethodTable(std::move(rows));
}

}  // namespace glyphary
