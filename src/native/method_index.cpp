#include "native/method_index.h"

#include <array>
#include <utility>

namespace glyphary {
namespace {

using Entry = std::pair<std::string_view, MethodHome>;
constexpr std::array kMethodIndex{
    Entry{"info", MethodHome::Inline},
    Entry{"copy", MethodHome::Inline},
    Entry{"shop", MethodHome::Inline},
    Entry{"quit", MethodHome::Inline},
    Entry{"dock", MethodHome::Inline},
    Entry{"theme", MethodHome::Inline},
    Entry{"onTop", MethodHome::Inline},
    Entry{"reveal", MethodHome::Inline},
    Entry{"hotkey", MethodHome::Inline},
    Entry{"openDir", MethodHome::Inline},
    Entry{"allowDir", MethodHome::Inline},
    Entry{"closeToBg", MethodHome::Inline},
    Entry{"saveDialog", MethodHome::InlineAwaited},
    Entry{"openDialog", MethodHome::InlineAwaited},
    Entry{"pickFolders", MethodHome::InlineAwaited},
    Entry{"cloudDirs", MethodHome::Inline},
    Entry{"openCloud", MethodHome::Inline},
    Entry{"list", MethodHome::FileTask},
    Entry{"stat", MethodHome::FileTask},
    Entry{"read", MethodHome::FileTask},
    Entry{"remove", MethodHome::FileTask},
    Entry{"readText", MethodHome::FileTask},
    Entry{"writeText", MethodHome::FileTask},
    Entry{"service", MethodHome::ServiceTask},
    Entry{"selfUpdate", MethodHome::SelfUpdateTask},
    Entry{"jsx", MethodHome::PlatformTask},
    Entry{"target", MethodHome::PlatformTask},
    Entry{"remote", MethodHome::PlatformTask},
    Entry{"perm", MethodHome::PlatformTask},
    Entry{"cdr", MethodHome::PlatformTask},
    Entry{"fontOn", MethodHome::PlatformTask},
    Entry{"fontOff", MethodHome::PlatformTask},
};

}  // namespace

MethodHome method_home(std::string_view name) {
  for (const auto& [known, home] : kMethodIndex)
    if (known == name) return home;
  return MethodHome::PlatformTask;
}

}  // namespace glyphary
