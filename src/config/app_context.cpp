/*
 * Gathers the build-time settings into one value. Apart from the window settings its members are
 * views and spans, so the data they point to must outlive the context.
 */
#include "config/app_context.h"

#include "config/identity.h"
#include "config/page_permissions.h"

namespace glyphary {

AppContext build_app_context() {
  return AppContext{
      .product_name = identity::kProductName,
      .version = identity::kVersion,
      .identifier = identity::kIdentifier,
      .package_name = identity::kPackageName,
      .package_description = identity::kPackageDescription,
      .main_window = MainWindowConfig{},
      .window_icons_png = default_window_icons_png(),
      .assets = embedded_assets(),
      .page_permissions = page_permission_set(),
  };
}

}  // namespace glyphary
