/*
 * Exposes font switching and the remote test as named methods taking JSON arguments. Both
 * switching methods go through switch_fonts, which reads the arguments and hands them to
 * activate_fonts with the context's font manager and volume information.
 */
#include "fonts/font_methods.h"

#include "fonts/font_activation.h"
#include "fonts/remote_volume.h"
#include "native/args.h"
#include "platform/folders.h"
#include "platform/platform_services.h"

namespace glyphary {

namespace {

ActivationPlaces activation_places() {
  return ActivationPlaces{home_dir(), join_path(support_dir(), "Quillon/字体缓存")};
}

Reply switch_fonts(NativeContext& context, Activation activation, const Json& a) {
  std::vector<std::string> paths = string_list_arg(member_arg(a, "paths"));
  // Any scope other than "process" means the login session.
  FontScope scope = string_arg(a, "scope") == "process" ? FontScope::process : FontScope::session;
  return activate_fonts(activation, paths, scope, activation_places(), context.platform.font_manager,
                        context.platform.volumes);
}

}  // namespace

std::vector<NativeMethod> font_methods(NativeContext& context) {
  // The handlers keep this pointer, so the context must outlive the returned methods.
  NativeContext* c = &context;
  return {
      {"remote", MethodHome::Blocking,
       [c](const Json& a) { return Json(is_remote_path(string_arg(a, "path"), home_dir(), c->platform.volumes)); }},
      {"fontOn", MethodHome::Blocking, [c](const Json& a) { return switch_fonts(*c, Activation::on, a); }},
      {"fontOff", MethodHome::Blocking, [c](const Json& a) { return switch_fonts(*c, Activation::off, a); }},
  };
}

}  // namespace glyphary
