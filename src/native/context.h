#pragma once
// Everything a native method may reach, handed in by reference so tests can swap in fakes.
namespace glyphary {

class Runtime;
class Shell;
class AssetScope;
struct PlatformServices;

struct NativeContext {
  Runtime& runtime;
  Shell& shell;
  AssetScope& asset_scope;
  PlatformServices& platform;
};

}  // namespace glyphary
