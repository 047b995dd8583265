// The private folder: made 0700, used only when it is a real folder of ours that no one else may
// enter, and never repaired or written through when it is not.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "automation/permission_marker.h"
#include "methods/start_info.h"
#include "platform/private_folder.h"
#include "scoped_env.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

// Gives each test its own root holding a sticky, world-writable "tmp", which the tests name in
// TMPDIR so that fallback folders land there and not in the real temporary folder. The umask
// belongs to the whole process, so it is set last in SetUp and put back in TearDown.
class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so the pattern must be a mutable
    // string.
    std::string pattern = (fs::temp_directory_path() / "glyphary-private-XXXXXX").string();
    m_root = mkdtemp(pattern.data());
    fs::create_directories(m_root / "tmp");
    // A shared temporary folder, like /tmp.
    fs::permissions(m_root / "tmp", fs::perms::all | fs::perms::sticky_bit);
    // Under this umask a plain create_directory gives 0777 & ~022 = 0755, which the cases below
    // count on for a folder that others may enter. fs::permissions is not masked, so it sets exact
    // modes.
    m_old_umask = umask(022);
  }
  void TearDown() override {
    umask(m_old_umask);
    fs::remove_all(m_root);
  }
  static unsigned mode_of(const fs::path& path) {
    struct stat info {};
    // lstat reports a link's own mode, not its target's. The failure value 0xFFFF lies above the
    // mask 07777 (0xFFF), so a missing path can never equal an expected mode.
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFF;
  }
  static bool is_root() { return geteuid() == 0; }
  // The name expected in the shared folder, built from the effective user id: for id 1000 it is
  // "tmp/glyphary-1000".
  std::string fixed() const { return (m_root / "tmp" / ("glyphary-" + std::to_string(geteuid()))).string(); }

  fs::path m_root;
  mode_t m_old_umask = 022;
};

TEST_F(PrivateFolderTest, OpensOnlyARealFolderOfOursThatNoOneElseMayEnter) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> place;  // nothing placed when empty
    int error;                                    // 0: opened
    // Giving a file to another user takes root, so these cases are skipped in an ordinary run.
    bool needs_root = false;
  };
  const Case cases[] = {
      {"missing: made 0700 despite umask 022", {}, 0},
      {"ours, 0700", [](const fs::path& p) { fs::create_directory(p); fs::permissions(p, fs::perms::owner_all); }, 0},
      {"ours, 0755", [](const fs::path& p) { fs::create_directory(p); }, EACCES},
      {"ours, 0777", [](const fs::path& p) { fs::create_directory(p); fs::permissions(p, fs::perms::all); }, EACCES},
      {"a link to a folder of ours",
       [](const fs::path& p) {
         // The target would pass on its own, being ours and 0700, so the refusal can only come
         // from the link.
         fs::create_directory(p.string() + "-target");
         fs::permissions(p.string() + "-target", fs::perms::owner_all);
         fs::create_directory_symlink(p.string() + "-target", p);
       },
       ENOTDIR},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, ENOTDIR},
      {"another user's, 0700",
       [](const fs::path& p) {
         fs::create_directory(p);
         fs::permissions(p, fs::perms::owner_all);
         // A failed ASSERT leaves only this lambda; the test would go on with the folder still
         // ours.
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       },
       EACCES, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needs_root && !is_root()) continue;
    const fs::path path = m_root / "tmp" / ("case-" + std::to_string(n++));
    if (c.place) c.place(path);
    // Recorded after the folder is placed and before the call, so that a refusal which still
    // changed the mode would show up.
    const unsigned before = c.place ? mode_of(path) : 0;
    auto opened = open_private_folder(AT_FDCWD, path.string());
    if (c.error == 0) {
      ASSERT_TRUE(opened) << opened.error();
      EXPECT_EQ(mode_of(path), 0700u);
    } else {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error(), c.error);
      EXPECT_EQ(mode_of(path), before) << "left as it was";
    }
  }
}

TEST_F(PrivateFolderTest, PrefersAPrivateRuntimeFolderElseAFixedNameElseAFreshOne) {
  const fs::path run = m_root / "run";
  fs::create_directory(run);
  fs::permissions(run, fs::perms::owner_all);
  // Ours and real, but 0755, so only its mode rules it out.
  fs::create_directory(m_root / "open-run");  // 0755
  fs::create_directory_symlink(run, m_root / "linked-run");
  ScopedEnv tmp("TMPDIR", (m_root / "tmp").c_str());

  {
    // The trailing slash must be gone from the answer.
    ScopedEnv runtime("XDG_RUNTIME_DIR", (run.string() + "/").c_str());
    EXPECT_EQ(private_dir(), run.string());
  }
  for (const char* unusable : std::initializer_list<const char*>{"relative/run", "/nonexistent/run", "", nullptr}) {
    SCOPED_TRACE(unusable ? unusable : "(unset)");
    ScopedEnv runtime("XDG_RUNTIME_DIR", unusable);
    EXPECT_EQ(private_dir(), fixed());
  }
  for (const fs::path& unusable : {m_root / "open-run", m_root / "linked-run"}) {
    SCOPED_TRACE(unusable);
    ScopedEnv runtime("XDG_RUNTIME_DIR", unusable.c_str());
    EXPECT_EQ(private_dir(), fixed());
  }
  EXPECT_EQ(mode_of(fixed()), 0700u);

  // Another user took the fixed name first: it is left alone and a fresh folder serves instead,
  // the same one for every later call.
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  // fs::remove deletes only an empty folder and throws otherwise, so nothing may have been written
  // into the fixed folder by now.
  fs::remove(fixed());
  fs::create_directory(fixed());
  // Mode 0777 stands in for another user's folder: it is refused just the same, and the test needs
  // no root.
  fs::permissions(fixed(), fs::perms::all);
  auto fresh = private_dir();
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_NE(*fresh, fixed());
  EXPECT_EQ(fs::path(*fresh).parent_path(), m_root / "tmp");
  EXPECT_EQ(mode_of(*fresh), 0700u);
  EXPECT_EQ(private_dir(), *fresh);
  EXPECT_TRUE(fs::is_empty(fixed()));
  EXPECT_EQ(mode_of(fixed()), 0777u);

  auto sub = private_subdir("quillon-client");
  ASSERT_TRUE(sub) << sub.error();
  EXPECT_EQ(*sub, *fresh + "/quillon-client");
  EXPECT_EQ(mode_of(*sub), 0700u);

  // The fresh folder now holds "quillon-client", so removing it has to take the contents too. The
  // folder lasts across calls, so it is dropped before TearDown deletes the root around it.
  remove_fresh_private_dir();
  EXPECT_FALSE(fs::exists(*fresh));
  EXPECT_TRUE(fs::exists(fixed()));
}

TEST_F(PrivateFolderTest, InfoAnswersThePrivateFolderWithThePageLogFolderMadePrivate) {
  ScopedEnv tmp("TMPDIR", (m_root / "tmp").c_str());
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  // A foreign "quillon-client" in the shared folder is never the page log's folder.
  fs::create_directory(m_root / "tmp" / "quillon-client");
  fs::permissions(m_root / "tmp" / "quillon-client", fs::perms::all);
  // Neither private folder exists yet; this call has to make both.
  Json info = start_info();
  EXPECT_EQ(info["tmp"], fixed());
  EXPECT_EQ(mode_of(fixed()), 0700u);
  EXPECT_EQ(mode_of(fixed() + "/quillon-client"), 0700u);
  EXPECT_TRUE(fs::is_empty(m_root / "tmp" / "quillon-client"));
}

TEST_F(PrivateFolderTest, TheMarkerIsReadOnlyAsARegularFileOfOurs) {
  ScopedEnv tmp("TMPDIR", (m_root / "tmp").c_str());
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  // A marker in the shared folder itself is someone else's.
  std::ofstream(m_root / "tmp" / "quillon-client-ask-permission") << "com.example.planted";
  EXPECT_EQ(permission_marker_path(), fixed() + "/quillon-client-ask-permission");

  // Holds the same text as the accepted case, so a reader that followed the link would return it
  // and fail the comparison.
  const fs::path own = m_root / "own";
  std::ofstream(own) << "com.adobe.Photoshop";
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> place;
    std::optional<std::string> text;
    bool needs_root = false;
  };
  // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
  // reader that waited would hang the test.
  const Case cases[] = {
      {"a regular file of ours", [](const fs::path& p) { std::ofstream(p) << "com.adobe.Photoshop"; },
       "com.adobe.Photoshop"},
      {"missing", [](const fs::path&) {}, std::nullopt},
      {"a link to a file of ours", [&](const fs::path& p) { fs::create_symlink(own, p); }, std::nullopt},
      {"a named pipe (no wait)", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, std::nullopt},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, std::nullopt},
      {"another user's file",
       [](const fs::path& p) {
         std::ofstream(p) << "com.adobe.Photoshop";
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       },
       std::nullopt, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needs_root && !is_root()) continue;
    const fs::path path = m_root / ("marker-" + std::to_string(n++));
    c.place(path);
    EXPECT_EQ(read_permission_marker(path.string()), c.text);
  }
}

}  // namespace
}  // namespace glyphary
