/*
 * Tests registering and unregistering fonts for the login session and for this process alone. One
 * parameterised suite holds the fontconfig manager and the fake to the same results and codes; the
 * other tests cover fontconfig only and read the outcome back through fontconfig itself or the
 * file system. Every test sets up SessionFolders before it makes a manager, so that HOME and the
 * XDG folders already point into a temporary folder.
 */
#include "platform/font_manager.h"

#include <fontconfig/fontconfig.h>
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
  // The variables belong to the whole process, so create this object before anything that looks up
  // a session path or loads a fontconfig configuration.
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

struct ManagerKind {
  const char* name;
  // A factory, not a finished manager: it is called in the test body, after the fixture has set
  // the session's variables, and gives each test a manager with no registrations from another.
  std::function<std::unique_ptr<FontManager>()> make;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const ManagerKind& kind, std::ostream* out) { *out << kind.name; }

class FontManagerContract : public ::testing::TestWithParam<ManagerKind> {
 protected:
  SessionFolders m_session;
  std::string m_font = m_session.root() / "fonts/Font.ttf";
  // Plain text under a font's extension, so a manager that judges by the name alone fails the
  // test.
  std::string m_text = m_session.root() / "fonts/notes.ttf";

  void SetUp() override {
    test::copy_font(test::system_font(), m_font);
    test::write_all(m_text, "not a font at all");
  }
};

// Folds a result into one comparable value: nullopt for success, the code for a refusal with
// details, and -1 for a refusal without any, which keeps that apart from success.
std::optional<long> refusal_code(const FontManagerResult& result) {
  if (result) return std::nullopt;
  return result.error() ? result.error()->code : -1;
}

TEST_P(FontManagerContract, RegistersOnceAndReportsRepeatsWithTheirCodes) {
  auto fonts = GetParam().make();
  // Each round ends with the font unregistered, so the process round starts with nothing left over
  // from the session round.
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
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The first three exist but hold no font and share one code; the missing file reports the
  // system's ENOENT instead.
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
      // The error is itself optional, so it must be checked before the code and description are
      // read from it.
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
  // Loads a new configuration instead of using the current one, which was read earlier and could
  // miss what has since changed on disk.
  FcConfig* config = FcInitLoadConfigAndFonts();
  // The set and its strings belong to the configuration, so the paths are copied out before it is
  // destroyed.
  FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    std::string path = reinterpret_cast<const char*>(file);
    // The prefix is tested on the path as fontconfig lists it, inside the session folder, and only
    // then is the link resolved to the font it points to. The added slash keeps out a sibling
    // folder whose name merely starts the same.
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
  ASSERT_EQ(::stat(include.c_str(), &written), 0);
  ASSERT_TRUE(fonts.register_font(second, FontScope::session));
  // Resolved paths are compared with the paths as written here, so the temporary folder's own path
  // must contain no symbolic links.
  EXPECT_EQ(fresh_fontconfig_files_in(folder), (std::set{first, second}));

  // The include is written once, not at every registration.
  struct stat again {};
  ::stat(include.c_str(), &again);
  // A new file put in the old one's place would normally have another inode number.
  EXPECT_EQ(again.st_ino, written.st_ino);

  ASSERT_TRUE(fonts.unregister_font(first, FontScope::session));
  EXPECT_EQ(fresh_fontconfig_files_in(folder), (std::set{second}));
}

TEST(FontconfigSession, ALinkLeftUnderTheNameIsReplaced) {
  SessionFolders session;
  std::string font = session.root() / "Font.ttf";
  test::copy_font(test::system_font(), font);
  std::string folder = session_font_folder();
  std::filesystem::create_directories(folder);
  // The link's name is derived from the font's resolved path, so the test must resolve it too in
  // order to occupy the very name that registration will use.
  std::string link = folder + "/" + session_link_name(std::filesystem::canonical(font).string());
  // The target does not exist, so a check that follows links would report the name as free, yet
  // creating a link there would fail.
  std::filesystem::create_symlink(session.root() / "elsewhere.ttf", link);

  FontconfigFontManager fonts;
  EXPECT_TRUE(fonts.register_font(font, FontScope::session));
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), std::filesystem::canonical(font).string());
}

std::set<std::string> application_font_files() {
  std::set<std::string> files;
  // A null configuration means the process's current one; its application set holds the fonts
  // added by the program, apart from the system's. The set is not owned here and must not be
  // freed.
  FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      files.insert(reinterpret_cast<const char*>(file));
  }
  return files;
}

TEST(FontconfigProcess, UnregisteringOneKeepsTheOthers) {
  SessionFolders session;
  std::string first = session.root() / "a/Font.ttf";
  std::string second = session.root() / "b/Font.ttf";
  test::copy_font(test::system_font(), first);
  test::copy_font(test::other_system_font(), second);
  FontconfigFontManager fonts;
  ASSERT_TRUE(fonts.register_font(first, FontScope::process));
  // Fontconfig can clear all application fonts at once but has no call to remove a single one, so
  // a second font is registered to show that it outlasts the removal of the first.
  ASSERT_TRUE(fonts.register_font(second, FontScope::process));
  EXPECT_EQ(application_font_files(), (std::set{first, second}));
  ASSERT_TRUE(fonts.unregister_font(first, FontScope::process));
  EXPECT_EQ(application_font_files(), (std::set{second}));
  EXPECT_FALSE(std::filesystem::exists(session_font_folder())) << "process scope touched the session folder";
}

}  // namespace
}  // namespace glyphary
