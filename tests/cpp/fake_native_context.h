#pragma once
// A native context over a test's own runtime and shell: fake fonts, volumes and file manager, a
// workspace with no application running, and nothing granted in the asset scope.
#include "native/asset_scope.h"
#include "native/context.h"
#include "platform/fake/fake_file_manager.h"
#include "platform/fake/fake_font_manager.h"
#include "platform/fake/fake_volume_info.h"
#include "platform/fake/scripted_workspace.h"
#include "platform/platform_services.h"

namespace glyphary {

struct FakeNativeContext {
  FakeNativeContext(Runtime& runtime, Shell& shell) : context{runtime, shell, scope, platform} {}
  FakeNativeContext(const FakeNativeContext&) = delete;
  FakeNativeContext& operator=(const FakeNativeContext&) = delete;

  AssetScope scope;
  FakeFontManager fonts;
  FakeVolumeInfo volumes;
  ScriptedWorkspace workspace{""};
  FakeFileManager file_manager;
  PlatformServices platform{.font_manager = fonts, .volumes = volumes, .workspace = workspace, .file_manager = file_manager};
  NativeContext context;
};

}  // namespace glyphary
