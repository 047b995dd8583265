// Entries another user placed in the shared temporary folder before the program ran, placed by that
// user for real (setpriv): nothing the program keeps there is made, read or written inside or through
// them. Runs as root only, for the second uid.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "automation/jsx_script.h"
#include "automation/permission_marker.h"
#include "methods/start_info.h"
#include "platform/private_folder.h"
#include "update/update_work_dir.h"
#include "scoped_env.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 65534;

// Runs `script` with sh as the other user in `dir`; true when it exits 0.
bool as_other(const fs::path& dir, const std::string& script) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const std::string uid = std::to_string(kOther);
    execlp("setpriv", "setpriv", ("--reuid=" + uid).c_str(), ("--regid=" + uid).c_str(), "--clear-groups", "--",
           "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Everything at and under `path`, links not followed: kind, owner, mode, size, time, link target.
std::string snapshot(const fs::path& path) {
  std::ostringstream out;
  auto one = [&out](const fs::path& p) {
    struct stat info {};
    if (lstat(p.c_str(), &info) != 0) return void(out << p << " gone\n");
    out << p << ' ' << (info.st_mode & 0170000) << ' ' << info.st_uid << ' ' << (info.st_mode & 07777) << ' '
        << info.st_size << ' ' << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
    if (S_ISLNK(info.st_mode)) out << " -> " << fs::read_symlink(p);
    out << '\n';
  };
  one(path);
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(path)))
    for (auto it = fs::recursive_directory_iterator(path, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      one(it->path());
  return out.str();
}

class HostilePlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to place entries as another user";
    std::string pattern = (fs::temp_directory_path() / "glyphary-hostile-XXXXXX").string();
    m_root = mkdtemp(pattern.data());
    fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (!as_other(m_root, "true")) GTEST_SKIP() << "setpriv cannot run as uid " << kOther;
    m_old_umask = umask(022);
  }
  void TearDown() override {
    if (m_root.empty()) return;
    umask(m_old_umask);
    remove_fresh_private_dir();
    fs::remove_all(m_root);
  }
  fs::path m_root;
  mode_t m_old_umask = 022;
};

// Every folder the program keeps in the shared folder: a real folder of ours, 0700, with no link on
// the way, directly in `tmp` or in a private folder of ours there.
void expect_ours(const fs::path& tmp, const fs::path& folder) {
  SCOPED_TRACE(folder);
  char real[PATH_MAX];
  ASSERT_NE(realpath(folder.c_str(), real), nullptr);
  EXPECT_EQ(fs::path(real), folder) << "reached through a link";
  struct stat info {};
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, geteuid());
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  const fs::path parent = folder.parent_path();
  if (parent != tmp) expect_ours(tmp, parent);
}

TEST_F(HostilePlacement, NothingIsMadeReadOrWrittenInsideOrThroughAnotherUsersEntries) {
  const std::string uid = std::to_string(geteuid());
  struct Case {
    const char* label;
    std::string script;  // run as the other user in the shared folder
  };
  const Case cases[] = {
      {"nothing placed", "true"},
      {"the update folder, 0777, with a bundle planted",
       "mkdir -m 0777 quillon-client-update && mkdir -p quillon-client-update/x/Glyphary/Glyphary.app/Contents/MacOS "
       "&& printf '#!/bin/sh\\n' > quillon-client-update/x/Glyphary/Glyphary.app/Contents/MacOS/Glyphary "
       "&& chmod -R 0755 quillon-client-update/x"},
      {"the update folder as a link", "mkdir -m 0777 mine && ln -s mine quillon-client-update"},
      {"the page-log folder, 0777", "mkdir -m 0777 quillon-client"},
      {"the page-log folder as a link to the victim's folder", "ln -s ../victim quillon-client"},
      {"the permission marker", "printf com.example.planted > quillon-client-ask-permission"},
      {"the tray folder as a link", "ln -s ../victim glyphary-tray-" + uid},
      {"the private folder's fixed name, foreign", "mkdir -m 0700 glyphary-" + uid},
      {"the private folder's fixed name as a link to the victim's folder", "ln -s ../victim glyphary-" + uid},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path base = m_root / ("case-" + std::to_string(n++));
    const fs::path tmp = base / "tmp";
    const fs::path victim = base / "victim";  // a folder of ours others may enter
    fs::create_directories(tmp);
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(victim);
    ASSERT_TRUE(as_other(tmp, c.script));
    const std::string victim_before = snapshot(victim);
    std::vector<std::pair<fs::path, std::string>> placed;
    for (const auto& entry : fs::directory_iterator(tmp)) placed.emplace_back(entry.path(), snapshot(entry.path()));

    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    auto dir = private_dir();
    ASSERT_TRUE(dir) << dir.error();
    Json info = start_info();
    auto script = script_folder();
    ASSERT_TRUE(script) << script.error();
    const fs::path marker = permission_marker_path();
    EXPECT_EQ(read_permission_marker(marker.string()), std::nullopt) << "a marker of someone else's replayed";
    auto tray = private_subdir("glyphary");
    ASSERT_TRUE(tray) << tray.error();
    auto work = make_update_work_dir();
    ASSERT_TRUE(work) << work.error();

    for (const fs::path& folder : {fs::path(*dir), fs::path(info["tmp"].get<std::string>()),
                                   fs::path(*dir) / "quillon-client", fs::path(*script), marker.parent_path(),
                                   fs::path(*tray), *work})
      expect_ours(tmp, folder);
    EXPECT_TRUE(fs::is_empty(*work)) << "a fresh work folder holds nothing planted";

    for (const auto& [path, before] : placed) EXPECT_EQ(snapshot(path), before) << "touched: " << path;
    EXPECT_EQ(snapshot(victim), victim_before) << "written through a link";

    // What we write in our folders, with umask 022, stays out of the other user's reach.
    std::ofstream(fs::path(*dir) / "quillon-client" / "web.log") << "log";
    EXPECT_FALSE(as_other(tmp, "cat '" + (fs::path(*dir) / "quillon-client" / "web.log").string() + "' 2>/dev/null"))
        << "another user read the page log";
    remove_fresh_private_dir();
  }
}

}  // namespace
}  // namespace glyphary
