#include "automation/permission_marker.h"

#include <glib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "automation/permission_warmup.h"
#include "automation/target.h"
#include "platform/folders.h"

namespace glyphary {

void replay_permission_marker(NativeContext& context) {
  const std::string marker = join_path(join_path(temp_dir(), ""), "quillon-client-ask-permission");
  std::ifstream in(marker, std::ios::binary);
  if (!in) return;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return;
  in.close();
  std::remove(marker.c_str());
  adopt_target_with_bundle(context, text);
  start_permission_warmup(context, text);
}

}  // namespace glyphary
