#include "native/method_index.h"

#include <array>
#include <utility>

namespace glyphary {
namespace {

using Entry = std::pair<std::string_view, MethodHome>;
// Immediate methods skip the hop to a worker and back: the program receives calls on its main
// thread, so only a method that never waits may be one. "info" reads the environment and checks
// the private folder; "dock" and "closeToBg" set a flag. Everything else stays on a worker:
// "onTop", "theme" and "hotkey" wait for the main thread (which would wait for itself); "copy",
// "shop", "reveal", "openDir" and "openCloud" wait for a child; "allowDir" and "cloudDirs" look
// at folders that may sit on a slow or unplugged disk; "quit" keeps its reply after the exit
// request, as it always was.
constexpr std::array kMethodIndex{
    Entry{"info", MethodHome::Immediate},
    Entry{"copy", MethodHome::Inline},
    Entry{"shop", MethodHome::Inline},
    Entry{"quit", MethodHome::Inline},
    Entry{"dock", MethodHome::Immediate},
    Entry{"theme", MethodHome::Inline},
    Entry{"onTop", MethodHome::Inline},
    Entry{"reveal", MethodHome::Inline},
    Entry{"hotkey", MethodHome::Inline},
    Entry{"openDir", MethodHome::Inline},
    Entry{"allowDir", MethodHome::Inline},
    Entry{"closeToBg", MethodHome::Immediate},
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
