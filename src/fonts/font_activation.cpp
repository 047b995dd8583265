#include "fonts/font_activation.h"

#include "fonts/font_cache.h"
#include "fonts/remote_volume.h"

namespace glyphary {

namespace {

Json failed_row(const std::string& path, const std::string& error) {
  return Json{{"path", path}, {"ok", false}, {"error", error}};
}

// The file handed to the font manager: the cache copy of a remote file in session scope, else the
// path itself. Switching off never copies and never creates the cache folder.
std::expected<std::string, std::string> file_to_register(Activation activation, const std::string& path,
                                                         FontScope scope, const ActivationPlaces& places,
                                                         VolumeInfo& volumes) {
  if (scope != FontScope::session || !is_remote_path(path, places.home, volumes)) return path;
  FontCache cache(places.cache_folder);
  switch (activation) {
    case Activation::on: return cache.local_copy(path);
    case Activation::off: return cache.existing_copy(path).value_or(path);
  }
  return path;
}

Json activation_row(Activation activation, const std::string& path, FontScope scope, const ActivationPlaces& places,
                    FontManager& fonts, VolumeInfo& volumes) {
  // A zero byte cannot be part of a file name; a C path would end there and name another file.
  if (path.empty() || path.find('\0') != std::string::npos) return failed_row(path, "路径无效");
  auto file = file_to_register(activation, path, scope, places, volumes);
  if (!file) return failed_row(path, file.error());

  FontManagerResult result =
      activation == Activation::on ? fonts.register_font(*file, scope) : fonts.unregister_font(*file, scope);
  if (!result) {
    const std::optional<FontManagerError>& error = result.error();
    if (!error) return failed_row(path, "启用失败");
    long harmless =
        activation == Activation::on ? font_manager_code::already_registered : font_manager_code::not_registered;
    if (error->code != harmless)
      return failed_row(path, error->description + "（" + std::to_string(error->code) + "）");
  }
  return Json{{"path", path}, {"ok", true}, {"local", *file}};
}

}  // namespace

Json activate_fonts(Activation activation, const std::vector<std::string>& paths, FontScope scope,
                    const ActivationPlaces& places, FontManager& fonts, VolumeInfo& volumes) {
  Json rows = Json::array();
  for (const std::string& path : paths) rows.push_back(activation_row(activation, path, scope, places, fonts, volumes));
  return rows;
}

}  // namespace glyphary
