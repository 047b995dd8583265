#pragma once
// The framework operations the page in window `main` may call, fixed at build time. Commands are
// named "plugin:<area>|<operation>"; the application's own command "native" is always open.
#include <span>
#include <string_view>

namespace glyphary {

std::span<const std::string_view> page_permission_set();

bool page_may_call(std::string_view command);

}  // namespace glyphary
