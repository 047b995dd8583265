/*
 * Holds the fontconfig font manager and the fake one to one contract, then checks what the
 * fontconfig one leaves behind for other programs. Every test first builds a SessionFolders,
 * because the session folder and the include are located through the environment it sets. A
 * session registration puts a link into the session folder and writes an include naming that
 * folder; the tests look at both directly and through a newly loaded fontconfig configuration.
 * Process registrations are checked in the current configuration of this process instead.
 */
#include "platform/font_manager.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "fonts_test_support.h"
#include "platform/fake/fake_font_manager.h"
#include "platform/linux/fontconfig_font_manager.h"

namespace glyphary {
namespace {

using test::TempFolder;

// A throw-away login session: HOME, the runtime folder and the configuration folder.
class SessionFolders {
 public:
  // The variables are overwritten and stay set after destruction, so each test that depends on
  // them has to build its own session before it asks for a path or makes a manager.
  SessionFolders() {
    std::filesystem::create_directories(m_root / "run");
    std::filesystem::create_directories(m_root / "home/.config");
    ::setenv("HOME", (m_root / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_root / "home/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (m_root / "home/.cache").c_str(), 1);
  }
  const TempFolder& root() const { return m_root; }

 private:
  TempFolder m_root;
};

// Carries a factory rather than a manager, so each test starts with a new one and the parameter
// stays copyable.
struct ManagerKind {
  const char* name;
  std::function<std::unique_ptr<FontManager>()> make;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ManagerKind; without it a failure would print the parameter as raw bytes.
void PrintTo(const ManagerKind& kind, std::ostream* out) { *out << kind.name; }

class FontManagerContract : public ::testing::TestWithParam<ManagerKind> {
 protected:
  // Has to come before the two paths, which are built from its root.
  SessionFolders m_session;
  std::string m_font = m_session.root() / "fonts/Font.ttf";
  std::string m_text = m_session.root() / "fonts/notes.ttf";

  void SetUp() override {
    test::copy_font(test::system_font(), m_font);
    // The name ends in .ttf but the content is plain text, so a manager that goes by the extension
    // fails the contract.
    test::write_all(m_text, "not a font at all");
  }
};

// Folds a result into one comparable value: nothing for success, the error's code for a refusal,
// and -1 for a refusal that carries no error.
std::optional<long> refusal_code(const FontManagerResult& result) {
  if (result) return std::nullopt;
  return result.error() ? result.error()->code : -1;
}

TEST_P(FontManagerContract, RegistersOnceAndReportsRepeatsWithTheirCodes) {
  auto fonts = GetParam().make();
  // Each round ends with the font unregistered, so the process round starts clean although it uses
  // the same manager and file.
  for (FontScope scope : {FontScope::session, FontScope::process}) {
    SCOPED_TRACE(scope == FontScope::session ? "session" : "process");
    EXPECT_EQ(refusal_code(fonts->register_font(m_font, scope)), std::nullopt);
    EXPECT_EQ(refusal_code(fonts->register_font(m_font, scope)), font_manager_code::already_registered);
    EXPECT_EQ(refusal_code(fonts->unregister_font(m_font, scope)), std::nullopt);
    EXPECT_EQ(refusal_code(fonts->unregister_font(m_font, scope)), font_manager_code::not_registered);
  }
}

TEST_P(FontManagerContract, RefusesWhatIsNotAReadableFontWithADescription) {
  auto fonts = GetParam().make();
  std::string pipe = m_session.root() / "fonts/pipe.ttf";
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here: a
  // manager that simply opened the path would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A path that exists but holds no font gets the manager's own code, a missing one the plain
  // errno value.
  const std::pair<std::string, long> cases[] = {
      {m_text, font_manager_code::unrecognized_format},
      {pipe, font_manager_code::unrecognized_format},  // without waiting for a writer
      {m_session.root() / "fonts", font_manager_code::unrecognized_format},
      {m_session.root() / "fonts/gone.ttf", ENOENT},
  };
  for (FontScope scope : {FontScope::session, FontScope::process})
    for (const auto& [path, code] : cases) {
      SCOPED_TRACE(path);
      FontManagerResult result = fonts->register_font(path, scope);
      ASSERT_FALSE(result);
      // A refusal may come without an error, so this has to stop the test before the error is
      // dereferenced.
      ASSERT_TRUE(result.error());
      EXPECT_EQ(result.error()->code, code);
      EXPECT_FALSE(result.error()->description.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Managers, FontManagerContract,
    ::testing::Values(ManagerKind{"fontconfig", [] { return std::make_unique<FontconfigFontManager>(); }},
                      ManagerKind{"fake", [] { return std::make_unique<FakeFontManager>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The real paths of the files a freshly loaded fontconfig configuration offers from `folder`, as
// another application of the session would see them.
std::set<std::string> fresh_fontconfig_files_in(const std::string& folder) {
  std::set<std::string> files;
  // Loads a separate configuration from disk and leaves the current one of this process alone, so
  // only what a registration wrote to files can show up.
  FcConfig* config = FcInitLoadConfigAndFonts();
  // The set belongs to the configuration and must not be freed here; it may be null, which the
  // loop condition covers.
  FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    // The string lives inside the pattern, so it is copied before the configuration is destroyed.
    std::string path = reinterpret_cast<const char*>(file);
    // The added slash keeps a sibling folder whose name merely starts the same from matching.
    // Resolving the link gives the user's own font file, which the tests compare with.
    if (path.starts_with(folder + "/")) files.insert(std::filesystem::canonical(path).string());
  }
  FcConfigDestroy(config);
  return files;
}

TEST(FontconfigSession, OtherApplicationsSeeTheFontsUntilTheyAreSwitchedOff) {
  SessionFolders session;
  std::string first = session.root() / "a/Font.ttf";
  std::string second = session.root() / "b/Font.ttf";  // same name, other folder, other font
  test::copy_font(test::system_font(), first);
  test::copy_font(test::other_system_font(), second);
  FontconfigFontManager fonts;
  std::string folder = session_font_folder();

  ASSERT_TRUE(fonts.register_font(first, FontScope::session));
  std::string include = session_font_include();
  struct stat written {};
  // Taken after the first registration, which creates the include, to have its inode number for
  // the comparison below.
  ASSERT_EQ(::stat(include.c_str(), &written), 0);
  // Both files are called Font.ttf, so the second must not take the first one's place in the
  // session folder.
  ASSERT_TRUE(fonts.register_font(second, FontScope::session));
  EXPECT_EQ(fresh_fontconfig_files_in(folder), (std::set{first, second}));

  // The include is written once, not at every registration.
  struct stat again {};
  ::stat(include.c_str(), &again);
  // An include replaced by a newly written file would have another inode number.
  EXPECT_EQ(again.st_ino, written.st_ino);

  ASSERT_TRUE(fonts.unregister_font(first, FontScope::session));
  EXPECT_EQ(fresh_fontconfig_files_in(folder), (std::set{second}));
}

TEST(FontconfigSession, ALinkLeftUnderTheNameIsReplaced) {
  SessionFolders session;
  std::string font = session.root() / "Font.ttf";
  test::copy_font(test::system_font(), font);
  std::string folder = session_font_folder();
  // Made by hand with mode 0700, since a folder that others may enter would be refused before the
  // link is looked at.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // The link name is derived from the font's real path, which lets the test place an entry exactly
  // where the manager will put its own.
  std::string link = folder + "/" + session_link_name(std::filesystem::canonical(font).string());
  // The target does not exist: the stale link must neither count as already registered nor make
  // the registration fail.
  std::filesystem::create_symlink(session.root() / "elsewhere.ttf", link);

  FontconfigFontManager fonts;
  EXPECT_TRUE(fonts.register_font(font, FontScope::session));
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), std::filesystem::canonical(font).string());
}

// Another local user may make the session folder first where the runtime folder is shared: their
// fonts must never reach this user's applications. The folder is refused before anything is
// written, and a runtime folder of this user's own serves the next registration.
TEST(FontconfigSession, AFolderThatIsNotOursIsRefusedAndNothingIsWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const fs::path& run, const fs::path& root)> plant;
  };
  const uid_t other = 65534;
  const Case cases[] = {
      {"another user's folder open to all, with their font",
       [other](const fs::path& run, const fs::path&) {
         fs::create_directory(run / "quillon-fonts");
         // A real font, so it would show up in applications if the folder were ever used.
         test::copy_font(test::other_system_font(), run / "quillon-fonts/planted.ttf");
         ::chmod((run / "quillon-fonts").c_str(), 0777);
         // Giving the folder away needs root. Otherwise it stays ours, and its mode 0777 alone has
         // to lead to the refusal.
         if (::geteuid() == 0) ASSERT_EQ(::chown((run / "quillon-fonts").c_str(), other, other), 0);
       }},
      {"a link to a folder of ours",
       [](const fs::path& run, const fs::path& root) {
         // The target is ours and private, so the link itself is the only ground for refusing.
         fs::create_directory(root / "elsewhere");
         ::chmod((root / "elsewhere").c_str(), 0700);
         fs::create_directory_symlink(root / "elsewhere", run / "quillon-fonts");
       }},
      {"our own folder that others may enter",
       [](const fs::path& run, const fs::path&) {
         fs::create_directory(run / "quillon-fonts");
         ::chmod((run / "quillon-fonts").c_str(), 0755);
       }},
      {"a runtime folder all may write, without the sticky bit",
       [](const fs::path& run, const fs::path&) { ::chmod(run.c_str(), 0777); }},
      {"a file in its place",
       [](const fs::path& run, const fs::path&) { test::write_all(run / "quillon-fonts", "not a folder"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so that nothing planted for one case is there in the next.
    SessionFolders session;
    const fs::path root = session.root().path();
    std::string font = session.root() / "Font.ttf";
    test::copy_font(test::system_font(), font);
    c.plant(root / "run", root);
    // Listed before the manager runs, so the comparisons below show anything it adds or removes.
    const std::vector<std::string> planted = test::names_in(root / "run/quillon-fonts");
    std::string include = session_font_include();

    FontconfigFontManager fonts;
    FontManagerResult result = fonts.register_font(font, FontScope::session);
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error());
    // The message names the session folder in every case, also when the runtime folder above it is
    // the cause.
    EXPECT_EQ(result.error()->description,
              "会话字体文件夹「" + (root / "run/quillon-fonts").string() + "」不是只属于本用户的文件夹，已拒绝使用");
    EXPECT_FALSE(fs::exists(include)) << "the include names a folder not ours";
    EXPECT_EQ(test::names_in(root / "run/quillon-fonts"), planted);
    // Only the link case has this folder; there it must still be empty, or something was written
    // through the link.
    EXPECT_TRUE(fs::exists(root / "elsewhere") ? test::names_in(root / "elsewhere").empty() : true);
    // Switching off finds nothing of ours there and removes nothing.
    EXPECT_EQ(refusal_code(fonts.unregister_font(font, FontScope::session)), font_manager_code::not_registered);
    EXPECT_EQ(test::names_in(root / "run/quillon-fonts"), planted);

    // The next start, with a runtime folder of this user's own, registers as ever.
    fs::create_directory(root / "own-run");
    ::chmod((root / "own-run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (root / "own-run").c_str(), 1);
    // The same manager object is used again, so the folder has to be worked out anew at each call
    // and the earlier refusal must not stick.
    ASSERT_TRUE(fonts.register_font(font, FontScope::session));
    EXPECT_EQ(fresh_fontconfig_files_in(session_font_folder()), (std::set{fs::canonical(font).string()}));
  }
}

// A folder of ours from an earlier session, planted again after a restart cleared it: the include
// that still names it is taken back, so no application reads the planted folder.
TEST(FontconfigSession, AnIncludeNamingARefusedFolderIsTakenBack) {
  namespace fs = std::filesystem;
  SessionFolders session;
  std::string font = session.root() / "Font.ttf";
  test::copy_font(test::system_font(), font);
  FontconfigFontManager fonts;
  // A normal registration first, so that the folder and the include naming it exist.
  ASSERT_TRUE(fonts.register_font(font, FontScope::session));
  std::string folder = session_font_folder();
  ASSERT_TRUE(fs::exists(session_font_include()));

  fs::remove_all(folder);
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0777);
  // The call fails and yet has an effect: the include left by the earlier success has to go.
  ASSERT_FALSE(fonts.register_font(font, FontScope::session));
  EXPECT_FALSE(fs::exists(session_font_include()));
}

// Reads the current configuration of this process, which a null argument selects. Paths are
// returned as fontconfig holds them, links not resolved, and a missing set gives an empty result.
std::set<std::string> application_font_files() {
  std::set<std::string> files;
  FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      files.insert(reinterpret_cast<const char*>(file));
  }
  return files;
}

// FcConfigAppFontClear drops all application fonts at once, so taking away a single one means that
// the rest have to be put back.
TEST(FontconfigProcess, UnregisteringOneKeepsTheOthers) {
  SessionFolders session;
  std::string first = session.root() / "a/Font.ttf";
  std::string second = session.root() / "b/Font.ttf";
  test::copy_font(test::system_font(), first);
  test::copy_font(test::other_system_font(), second);
  FontconfigFontManager fonts;
  ASSERT_TRUE(fonts.register_font(first, FontScope::process));
  ASSERT_TRUE(fonts.register_font(second, FontScope::process));
  // The whole set is compared, so a process font left registered by an earlier test in the same
  // run would fail here.
  EXPECT_EQ(application_font_files(), (std::set{first, second}));
  ASSERT_TRUE(fonts.unregister_font(first, FontScope::process));
  EXPECT_EQ(application_font_files(), (std::set{second}));
  EXPECT_FALSE(std::filesystem::exists(session_font_folder())) << "process scope touched the session folder";
}

}  // namespace
}  // namespace glyphary
