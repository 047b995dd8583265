/*
 * Checks the family, localized family, weight, italic and Han answers of FontconfigFontFacts
 * against system fonts and generated fixture fonts. The fixture class redirects the session's
 * environment and builds the fonts; a test then registers the ones it needs through the font
 * manager before it asks the facts for them. Manager and facts are never handed to each other, so
 * a registration has to reach the lookups through the session's font setup. The last test needs
 * none of this and feeds byte tables straight to os2_facts. The system must have WenQuanYi Micro
 * Hei, DejaVu and the Noto CJK fonts installed.
 */
#include "platform/linux/fontconfig_font_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "coreldraw/cdr_font_info.h"
#include "fonts_test_support.h"
#include "platform/linux/fontconfig_font_manager.h"
#include "scoped_env.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// The exit status is dropped and a pipe that cannot be opened gives an empty string, so callers
// notice a failed command only by the text they miss.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

// Debian's fontTools lives with the system interpreter, which a user-level python3 may shadow.
std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// A throw-away login session (runtime, configuration and cache folders) with the small fixture
// fonts built into it, and Chinese as the user's language.
class FontFactsTest : public ::testing::Test {
 protected:
  // Runs after all members are constructed, so the environment already names these folders before
  // they exist.
  void SetUp() override {
    fs::create_directories(m_root / "run");
    fs::create_directories(m_root / "config");
    const std::string command = python() + " " GLYPHARY_SOURCE_DIR "/tests/fixtures/font_facts/make_font_facts.py " +
                                (m_root / "fixtures");
    // A fatal failure here makes gtest skip the test body, so a broken generator is reported once
    // and not as a row of missing fonts.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  std::string fixture(const std::string& name) { return m_root / ("fixtures/" + name + ".ttf"); }

  // The ASSERT leaves only this helper; the calling test goes on after a failed registration.
  void switch_on(const std::string& name) {
    ASSERT_TRUE(m_manager.register_font(fixture(name), FontScope::session)) << name;
  }

  // Declaration order matters: the folder comes first because the variables take their paths from
  // it, and the manager and the facts come last so that they are constructed in the redirected
  // environment. Destruction runs backwards, so the folder goes last.
  TempFolder m_root;
  ScopedEnv m_runtime{"XDG_RUNTIME_DIR", (m_root / "run").c_str()};
  ScopedEnv m_config{"XDG_CONFIG_HOME", (m_root / "config").c_str()};
  ScopedEnv m_cache{"XDG_CACHE_HOME", (m_root / "cache").c_str()};
  ScopedEnv m_language{"LANGUAGE", "zh_CN"};
  // Keeps the locale of the shell that runs the tests from deciding the language.
  ScopedEnv m_all{"LC_ALL", nullptr};
  ScopedEnv m_messages{"LC_MESSAGES", nullptr};
  ScopedEnv m_lang{"LANG", "C.UTF-8"};
  FontconfigFontManager m_manager;
  FontconfigFontFacts m_facts;
};

TEST_F(FontFactsTest, FacesByPostScriptNameFromSystemAndSessionFonts) {
  for (const char* name : {"GlyFactsNoOS2", "GlyFactsShortOS2", "GlyFactsOblique", "GlyFactsNoHan", "GlyFactsVar"})
    switch_on(name);
  // Where a font has no Chinese family name, family_zh is expected to repeat family rather than be
  // empty.
  struct Case {
    const char* ps;
    const char* family;
    const char* family_zh;
    std::uint16_t weight;
    bool italic;
    bool has_han;
  };
  const Case cases[] = {
      {"WenQuanYiMicroHei", "WenQuanYi Micro Hei", "文泉驿微米黑", 400, false, true},
      {"DejaVuSans-Bold", "DejaVu Sans", "DejaVu Sans", 700, false, false},
      // No OS/2 at all, though the head table says bold and italic.
      {"GlyFactsNoOS2", "Gly Facts NoOS2", "Gly Facts NoOS2", 400, false, false},
      // 40 bytes: the weight is read, fsSelection lies beyond the table.
      {"GlyFactsShortOS2", "Gly Facts ShortOS2", "Gly Facts ShortOS2", 700, false, false},
      {"GlyFactsOblique", "Gly Facts Oblique", "Gly Facts Oblique", 400, true, false},
      {"GlyFactsNoHan", "Gly Facts NoHan", "Gly Facts NoHan", 400, false, false},
      {"GlyFactsVar", "Gly Facts Var", "Gly Facts Var", 400, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ps);
    auto info = m_facts.face_named(c.ps);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->family, c.family);
    EXPECT_EQ(info->family_zh, c.family_zh);
    EXPECT_EQ(info->weight, c.weight);
    EXPECT_EQ(info->italic, c.italic);
    EXPECT_EQ(info->has_han, c.has_han);
  }
  // Never a fallback: fontconfig lists names ignoring case, the answer needs the exact bytes.
  for (const char* ps : {"", "dejavusans-bold", "DejaVuSans-Bold ", "NoSuchFont-Regular"}) {
    SCOPED_TRACE(ps);
    EXPECT_FALSE(m_facts.face_named(ps));
  }
}

// The region picks between the two Chinese names and an encoding suffix such as .UTF-8 does not
// matter. In the last case the list starts with English, yet the zh_CN name is expected, so the
// first entry alone does not settle it.
TEST_F(FontFactsTest, TheLocalizedFamilyFollowsTheWholeLanguageTag) {
  struct Case {
    const char* language;
    const char* family_zh;
  };
  const Case cases[] = {
      {"zh_TW", "文泉驛微米黑"},
      {"zh_CN.UTF-8", "文泉驿微米黑"},
      {"zh", "WenQuanYi Micro Hei"},  // the list has zh-tw and zh-cn, no bare zh
      {"en_US:zh_CN", "文泉驿微米黑"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Replaces the fixture's zh_CN for one round. The same m_facts serves all rounds, so an answer
    // kept from the previous language would fail here.
    ScopedEnv language("LANGUAGE", c.language);
    auto info = m_facts.face_named("WenQuanYiMicroHei");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->family, "WenQuanYi Micro Hei");
    EXPECT_EQ(info->family_zh, c.family_zh);
  }
}

TEST_F(FontFactsTest, FamilyLookupsAnswerTheManagersPickForTheCallerToCheck) {
  switch_on("GlyFactsVar");
  auto bold = m_facts.face_of_family("DejaVu Sans", "Bold");
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->family, "DejaVu Sans");
  EXPECT_EQ(bold->weight, 700);
  // The localized name works as a search key too, and an empty style is accepted.
  auto chinese = m_facts.face_of_family("文泉驿微米黑", "");
  ASSERT_TRUE(chinese);
  EXPECT_EQ(chinese->family_zh, "文泉驿微米黑");
  // A named instance of a variable face carries the default's OS/2 weight; its own is its wght.
  auto instance = m_facts.face_of_family("Gly Facts Var", "Bold");
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->family, "Gly Facts Var");
  // The first test expects 400 for this font by its PostScript name; asked for as family and
  // style, the Bold instance must answer 700.
  EXPECT_EQ(instance->weight, 700);
  // An unknown family gets some fallback face, which the caller's family check turns away.
  auto unknown = m_facts.face_of_family("No Such Family", "");
  // No answer and a fallback face both pass; only a face claiming the requested family fails.
  if (unknown) EXPECT_NE(unknown->family, "No Such Family");
}

TEST_F(FontFactsTest, TheListFollowsSessionFontsAndIsBuiltAgainOnlyWhenTheyChange) {
  auto before = m_facts.postscript_names();
  ASSERT_TRUE(before);
  EXPECT_TRUE(std::find(before->begin(), before->end(), "DejaVuSans-Bold") != before->end());
  // A set drops repeats, so equal sizes mean that each name occurs once.
  EXPECT_EQ(std::set<std::string>(before->begin(), before->end()).size(), before->size()) << "a name listed twice";
  // SetUp has already built this font on disk, but a file that is not registered must stay out of
  // the list.
  EXPECT_TRUE(std::find(before->begin(), before->end(), "GlyFactsOblique") == before->end());
  // Read after the first listing, so that the initial build is not counted below.
  const auto builds = m_facts.builds();
  m_facts.postscript_names();
  EXPECT_EQ(m_facts.builds(), builds) << "nothing changed, nothing rebuilt";

  switch_on("GlyFactsOblique");
  auto after = m_facts.postscript_names();
  ASSERT_TRUE(after);
  EXPECT_TRUE(std::find(after->begin(), after->end(), "GlyFactsOblique") != after->end());
  EXPECT_EQ(m_facts.builds(), builds + 1);

  ASSERT_TRUE(m_manager.unregister_font(fixture("GlyFactsOblique"), FontScope::session));
  // No listing is asked for in between: the lookup itself has to notice that the font is gone.
  EXPECT_FALSE(m_facts.face_named("GlyFactsOblique"));
}

TEST_F(FontFactsTest, TheAppliedFaceIsFoundByNameOrByAHintOfStringsOnly) {
  struct Case {
    const char* label;
    std::string ps;
    Json hint;
    std::optional<std::string> family_zh;  // nothing: message 2
    std::uint16_t weight = 0;
  };
  // The style is only a preference: Bold gives 700, while Hairline, which the family lacks, still
  // finds DejaVu Sans at 400. An empty family falls through to familyZh, and values that are not
  // strings are ignored rather than raising an error.
  const Case cases[] = {
      {"empty name, null hint", "", Json(), std::nullopt},
      {"unknown name, hint family", "Nope-Bold", Json{{"family", "DejaVu Sans"}, {"style", "Bold"}}, "DejaVu Sans", 700},
      {"unknown name, localized family", "Nope", Json{{"family", ""}, {"familyZh", "文泉驿微米黑"}}, "文泉驿微米黑", 400},
      {"a style the family lacks", "Nope", Json{{"family", "DejaVu Sans"}, {"style", "Hairline"}}, "DejaVu Sans", 400},
      {"numbers are no names", "Nope", Json{{"family", 7}, {"familyZh", 8}, {"style", 9}}, std::nullopt},
      {"a family nobody has", "Nope", Json{{"family", "No Such Family"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto info = resolve_font_info(m_facts, c.ps, c.hint);
    if (!c.family_zh) {
      ASSERT_FALSE(info);
      EXPECT_EQ(info.error(), "这台电脑上还没有启用这个字体（" + c.ps + "）。");
      continue;
    }
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->family_zh, *c.family_zh);
    EXPECT_EQ(info->weight, c.weight);
  }
}

// Every substitute family is one this system has (fonts-noto-cjk, fonts-dejavu-core), so the
// re-apply through a substitute never types an empty name; the requested family itself is skipped.
TEST_F(FontFactsTest, TheSubstituteFamiliesAreOnTheSystem) {
  for (const char* ps : SUBSTITUTE_FONTS) {
    SCOPED_TRACE(ps);
    auto info = m_facts.face_named(ps);
    ASSERT_TRUE(info);
    // Asks fontconfig's own tool about the same PostScript name. It may print several family names
    // for one face, so the check below searches the text instead of comparing it whole.
    const std::string listed = command_output("fc-list ':postscriptname=" + std::string(ps) + "' family");
    EXPECT_NE(listed.find(info->family), std::string::npos) << listed;
  }
  struct Case {
    const char* family;
    const char* substitute;
  };
  // DejaVu Sans gets the first choice; in the second case that choice is the requested family
  // itself, so the next one is expected.
  const Case cases[] = {
      {"DejaVu Sans", "Noto Serif CJK SC"},
      {"Noto Serif CJK SC", "Noto Sans CJK SC"},
  };
  for (const Case& c : cases) EXPECT_EQ(pick_substitute_family(m_facts, c.family, c.family), c.substitute) << c.family;
}

TEST(Os2Facts, TheTableLengthDecidesWhatIsRead) {
  // Builds a table of exactly the given size with big-endian fields, each written only if it fits:
  // weight 900 is 0x0384, so byte 4 is 0x03 and byte 5 is 0x84.
  auto table = [](std::size_t size, std::uint16_t weight, std::uint16_t selection) {
    std::vector<unsigned char> bytes(size);
    if (size >= 6) bytes[4] = weight >> 8, bytes[5] = weight & 0xFF;
    if (size >= 64) bytes[62] = selection >> 8, bytes[63] = selection & 0xFF;
    return bytes;
  };
  struct Case {
    std::size_t size;
    std::uint16_t selection;
    std::uint16_t weight;
    bool italic;
  };
  // The weight ends at byte 5, so 5 bytes give the default 400 and 6 bytes give 900. The selection
  // ends at byte 63, so it counts from 64 bytes on: the italic bit 0x0001 and the oblique bit
  // 0x0200 both answer italic, the other two bits do not.
  const Case cases[] = {
      {0, 0, 400, false}, {5, 0, 400, false}, {6, 0, 900, false},   {63, 0, 900, false},
      {64, 0x0001, 900, true}, {64, 0x0200, 900, true}, {96, 0x0040, 900, false}, {96, 0x0020, 900, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Os2Facts facts = os2_facts(table(c.size, 900, c.selection));
    EXPECT_EQ(facts.weight, c.weight);
    EXPECT_EQ(facts.italic, c.italic);
  }
}

}  // namespace
}  // namespace glyphary
