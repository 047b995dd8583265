#include "update/self_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "native/args.h"
#include "platform/delayed_exit.h"
#include "platform/os_error.h"
#include "platform/relaunch_script.h"
#include "update/app_bundle_search.h"
#include "update/bundle_commands.h"
#include "update/bundle_executable.h"
#include "update/bundle_swap.h"
#include "update/package_archive.h"
#include "update/pending_update.h"
#include "update/running_bundle.h"
#include "update/update_package.h"
#include "update/update_work_dir.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

std::string lower_case(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

ExpectedArchive expected_archive(const Json& package) {
  ExpectedArchive expected;
  const Json& url = member_arg(package, "url");
  if (url.is_string()) expected.url = url.get<std::string>();
  const Json& digest = member_arg(package, "sha256");
  if (digest.is_string()) expected.sha256 = lower_case(digest.get<std::string>());
  const Json& size = member_arg(package, "size");
  if (size.is_number_unsigned()) expected.size = size.get<std::uint64_t>();
  else if (size.is_number_integer() && size.get<std::int64_t>() >= 0) expected.size = size.get<std::uint64_t>();
  return expected;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Every step after the work folder exists; the caller removes the folder unless the installation
// ended in the relaunch.
Reply install_in(const PendingUpdate& update, const fs::path& work) {
  ExpectedArchive expected = expected_archive(update.package);
  const fs::path archive = work / "update.zip";
  const fs::path unpacked = work / "x";

  // The address was checked when the offer came in; checked again so that nothing but an http(s)
  // address can ever reach curl's argument list.
  if (!is_allowed_package_url(Json(expected.url)) || !download_archive(expected.url, archive.native()))
    return fail("下载更新失败，请检查网络后重试。");

  auto matches = archive_matches(archive.native(), expected);
  if (!matches) return fail(matches.error());
  if (!*matches) return fail("下载的更新包不完整或被改动过，已放弃安装。请稍后重试，或到官网下载。");

  // A new folder: one that is already there was not made by this installation.
  if (::mkdir(unpacked.c_str(), 0700) != 0) return fail(os_error_text(errno));
  if (!unpack_archive(archive.native(), unpacked.native())) return fail("解压更新包失败。");

  std::optional<fs::path> new_bundle = find_app_bundle(unpacked, "Glyphary.app", 2);
  if (!new_bundle) new_bundle = find_app_bundle(unpacked, "Quillon.app", 2);
  if (!new_bundle) return fail("更新包里没有找到 Glyphary.app。");
  if (!is_unpacked_bundle_folder(*new_bundle, unpacked))
    return fail("更新包里的 Glyphary.app 不是普通文件夹（是链接），已放弃安装。请到官网下载新版。");
  // Opening a bundle starts the executable the bundle names; one that names none that can run
  // would be swapped in and never come back.
  std::optional<std::string> executable = bundle_executable(*new_bundle);
  if (!executable) return fail("更新包里没有找到 Glyphary.app。");

  auto running = locate_running_bundle();
  if (!running) return fail(running.error());
  const fs::path backup = running->install_dir / backup_name(::getpid());
  if (auto swapped = swap_bundle(*new_bundle, running->bundle, backup, running->install_dir); !swapped)
    return fail(swapped.error());

  clear_quarantine(running->bundle.native());
  remove_quietly(backup);
  remove_quietly(work);

  if (auto started = start_relaunch_script(running->bundle, *executable); !started) return fail(started.error());
  delayed_exit();
  return Json{{"ok", true}, {"version", update.version}};
}

Reply install(const PendingUpdate& update) {
  auto work = make_update_work_dir();
  if (!work) return fail(work.error());
  Reply reply = install_in(update, *work);
  // Each installation has a folder of its own that no later one would find again.
  remove_quietly(*work);
  return reply;
}

}  // namespace

Reply self_update(NativeContext&) {
  std::optional<PendingUpdate> update = pending_update();
  if (!update) return fail("没有可安装的更新，请先检查更新。");
  try {
    return install(*update);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

}  // namespace glyphary
