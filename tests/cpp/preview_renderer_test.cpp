#include "preview/preview_renderer.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <mutex>
#include <thread>

#include "fonts_test_support.h"
#include "native/asset_scope.h"
#include "preview/preview_cache.h"
#include "preview/preview_service.h"
#include "preview_test_support.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

constexpr const char* kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuCondensed = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
constexpr const char* kHebrew = "/usr/share/fonts/truetype/noto/NotoSerifHebrew-Regular.ttf";
constexpr const char* kArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";

// The face fontconfig matches for "sans-serif": its file and PostScript name.
std::pair<std::string, std::string> sans_serif_face() {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* font = FcFontMatch(nullptr, pattern, &result);
  FcChar8 *file = nullptr, *ps = nullptr;
  FcPatternGetString(font, FC_FILE, 0, &file);
  FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &ps);
  std::pair<std::string, std::string> face{reinterpret_cast<char*>(file), reinterpret_cast<char*>(ps)};
  FcPatternDestroy(font);
  FcPatternDestroy(pattern);
  return face;
}

// The preview fixtures in a granted folder, a folder nobody granted, and the service over them.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::make_fixtures("preview/make_preview_fonts.py", m_root / "granted"));
    fs::create_directories(m_root / "home");
    ASSERT_TRUE(m_scope.allow(m_root / "granted"));
  }

  test::DecodedImage draw(const std::string& file, const std::string& ps, const std::string& text, int size = 40,
                          double ratio = 1, int width = 0) {
    std::vector<std::pair<std::string, std::string>> params = {
        {"f", file}, {"p", ps}, {"t", text}, {"s", std::to_string(size)}, {"r", std::to_string(ratio)}};
    if (width) params.push_back({"w", std::to_string(width)});
    PreviewAnswer answer = m_service.answer_now(test::preview_query(params));
    EXPECT_EQ(answer.status, 200) << file << " " << ps;
    return test::decode_png(answer.png);
  }
  std::string fixture(const std::string& name) { return m_root / ("granted/" + name); }

  TempFolder m_root;
  AssetScope m_scope;
  PreviewService m_service{m_scope, m_root / "home"};
};

TEST_F(PreviewTest, EachFaceDrawsAsItself) {
  // The five regional faces of one collection: five different images of the same text, asked
  // for all at once so the drawing threads share the file.
  const std::vector<std::string> regions = {"sc", "tc", "hk", "jp", "kr"};
  std::vector<std::future<PreviewAnswer>> pending;
  for (int round = 0; round < 4; ++round) {
    for (const std::string& region : regions) {
      auto promise = std::make_shared<std::promise<PreviewAnswer>>();
      pending.push_back(promise->get_future());
      m_service.answer(test::preview_query({{"f", kCjk}, {"p", "NotoSansCJK" + region + "-Regular"}, {"t", "直骨次海角"},
                                            {"s", "40"}, {"r", "1"}}),
                       [promise](PreviewAnswer answer) { promise->set_value(std::move(answer)); });
    }
  }
  std::vector<test::DecodedImage> images;
  for (auto& answer : pending) images.push_back(test::decode_png(answer.get().png));
  for (std::size_t i = 0; i < regions.size(); ++i) {
    SCOPED_TRACE(regions[i]);
    EXPECT_EQ(images[i].width, 200);
    EXPECT_GT(images[i].ink(), 0);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(images[i], images[j]) << "same as " << regions[j];
    for (std::size_t again = i + regions.size(); again < images.size(); again += regions.size())
      EXPECT_EQ(images[again], images[i]);
  }

  // A width: Condensed is narrower than Book for the same text.
  auto book = draw(kDejaVu, "DejaVuSans", "Hamburgefonstiv");
  auto condensed = draw(kDejaVuCondensed, "DejaVuSansCondensed", "Hamburgefonstiv");
  EXPECT_LT(condensed.width, book.width * 95 / 100);
  EXPECT_GT(condensed.ink(), 0);

  // Named instances of one variable file, found by the core's names, not the file's own instance
  // names: each heavier instance draws more ink.
  long lighter = 0;
  for (const char* instance : {"GlyVarPrefix-Light", "GlyVarPrefix-Regular", "GlyVarPrefix-SemiBold", "GlyVarPrefix-Bold"}) {
    SCOPED_TRACE(instance);
    auto image = draw(fixture("GlyPreviewVar.ttf"), instance, "IIII");
    EXPECT_GT(image.ink(), lighter * 11 / 10);
    lighter = image.ink();
  }
  EXPECT_EQ(draw(fixture("GlyPreviewVar.ttf"), "GlyPreviewVar-Regular", "IIII"),
            draw(fixture("GlyPreviewVar.ttf"), "GlyVarPrefix-Regular", "IIII"));
}

TEST_F(PreviewTest, TheBoxFollowsFromTheSizeAlone) {
  struct Case {
    std::string file, ps;
    int size;
    double ratio;
    int height, baseline;  // round(s * 1.3 * r), round(1.03 * s * r) of the clamped values
  };
  const std::vector<Case> cases = {
      {fixture("GlyPreviewLatin.ttf"), "GlyPreviewLatin-Regular", 28, 1, 36, 29},
      {fixture("GlyPreviewLatin.ttf"), "GlyPreviewLatin-Regular", 28, 2, 73, 58},
      {fixture("GlyPreviewVar.ttf"), "GlyVarPrefix-Bold", 15, 1.5, 29, 23},
      {kDejaVu, "DejaVuSans", 28, 1, 36, 29},
      {kCjk, "NotoSansCJKjp-Regular", 28, 1, 36, 29},
      {kDejaVu, "DejaVuSans", 2, 1, 8, 6},         // size clamped to 6
      {kDejaVu, "DejaVuSans", 1000, 0.5, 333, 264},  // 256, ratio 1
      {kDejaVu, "DejaVuSans", 10, 9, 52, 41},       // ratio 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ps + " " + std::to_string(c.size) + "@" + std::to_string(c.ratio));
    auto image = draw(c.file, c.ps, "I", c.size, c.ratio);
    EXPECT_EQ(image.height, c.height);
    // "I" stands on the baseline: its lowest row of ink is the one just above it.
    EXPECT_EQ(image.lowest_inked_row(), c.baseline - 1);
  }

  // The PNG itself: 8-bit grey + alpha, grey 0.
  PreviewAnswer answer = m_service.answer_now(
      test::preview_query({{"f", kDejaVu}, {"p", "DejaVuSans"}, {"t", "Ag"}, {"s", "20"}, {"r", "1"}}));
  ASSERT_GT(answer.png.size(), 26u);
  EXPECT_EQ(answer.png.substr(1, 3), "PNG");
  EXPECT_EQ(answer.png[24], 8);  // bit depth
  EXPECT_EQ(answer.png[25], 4);  // colour type: grey + alpha
  EXPECT_TRUE(test::decode_png(answer.png).grey_zero);
  EXPECT_EQ(answer.width, test::decode_png(answer.png).width);  // what the page is told

  // Wide runs are cut to 4096 pixels.
  EXPECT_EQ(draw(kDejaVu, "DejaVuSans", std::string(60, 'W'), 256, 4).width, 4096);
  EXPECT_EQ(draw(kDejaVu, "DejaVuSans", "").width, 1);
}

// The characters of UTF-8 `text`, one string each.
std::vector<std::string> chars_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t next = i + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    out.push_back(text.substr(i, next - i));
    i = next;
  }
  return out;
}

TEST_F(PreviewTest, LongTextsEndInAnEllipsisWithinTheLine) {
  // A text too wide for its line is cut before a whole cluster and ends in the ellipsis: the same
  // image as the longest run of whole clusters, in the text's order, that fits with the ellipsis
  // after it. A right-to-left line keeps its beginning at its right end and shows the ellipsis at
  // its left, as the text and the ellipsis after it read; so does a line of mixed directions.
  struct Case {
    std::string file, ps;
    std::vector<std::string> clusters;
    std::string ending;  // how the face ends a cut line
  };
  auto repeat = [](const std::string& cluster, int n) { return std::vector<std::string>(n, cluster); };
  // Digits: DejaVu kerns none of them against the ellipsis, so the reference, shaped as one run,
  // places it as the cut does.
  std::vector<std::string> words;
  for (char c : std::string("0123456789 0123456789 0123456789 0123456789")) words.push_back(std::string(1, c));
  const std::vector<Case> cases = {
      {kDejaVu, "DejaVuSans", words, "\u2026"},
      {fixture("GlyPreviewCut.ttf"), "GlyPreviewCut-Regular", repeat("I", 40), "\u2026"},
      {fixture("GlyPreviewCut.ttf"), "GlyPreviewCut-Regular", repeat("fi", 30), "\u2026"},        // a ligature
      {fixture("GlyPreviewCut.ttf"), "GlyPreviewCut-Regular", repeat("I\u0301", 30), "\u2026"},  // a mark
      {fixture("GlyPreviewStops.ttf"), "GlyPreviewStops-Regular", repeat("I", 40), "..."},       // no U+2026
      {fixture("GlyPreviewLatin.ttf"), "GlyPreviewLatin-Regular", repeat("I", 40), "\u2026"},    // nor a full stop
      // Right to left: the ellipsis from sans-serif, then the face's three full stops. Letters
      // that kern none of their neighbours and join no letter after them: a cut keeps a letter as
      // the whole text shapes it, its kerning against the next letter and its joining form.
      {kHebrew, "NotoSerifHebrew-Regular", chars_of("אבגדהוזח אבגדהוזח אבגדהוזח אבגדהוזח אבגדהוזח"), "\u2026"},
      {kArabic, "NotoSansArabic-Regular", chars_of("ادذرزو ادذرزو ادذرزو ادذرزو ادذرزو"), "..."},
      // Mixed: a left-to-right line with a Hebrew word, a right-to-left one with a number and
      // Latin words (a cut after their space ends the line in a space of the line's direction).
      {kDejaVu, "DejaVuSans", chars_of("A0123 אבגדהוזח 45678 אבגדה"), "\u2026"},
      {kDejaVu, "DejaVuSans", chars_of("אבגדה 0123 HIHI HIHI אבגדה"), "\u2026"},
  };
  for (const Case& c : cases) {
    std::string text;
    for (const std::string& cluster : c.clusters) text += cluster;
    for (const auto& [size, ratio] : std::vector<std::pair<int, double>>{{12, 1}, {22, 1.5}, {48, 2}}) {
      const int natural = draw(c.file, c.ps, text, size, ratio).width;
      for (const int width : {natural, natural + 50}) {
        SCOPED_TRACE(c.ps + " " + text + " fits " + std::to_string(width));
        EXPECT_EQ(draw(c.file, c.ps, text, size, ratio, width), draw(c.file, c.ps, text, size, ratio));
      }
      // shown[k]: the first k clusters and the ending. At one size each of their widths is a line
      // to cut to, so every place the text may be cut at is met.
      std::vector<test::DecodedImage> shown;
      std::string prefix;
      for (std::size_t k = 0; k < c.clusters.size(); prefix += c.clusters[k++]) shown.push_back(draw(c.file, c.ps, prefix + c.ending, size, ratio));
      std::set<int> widths = {natural / 5, natural / 2, natural - 1};
      for (const auto& image : shown)
        if (size == 22 && image.width < natural) widths.insert(image.width);
      for (const int width : widths) {
        SCOPED_TRACE(c.ps + " " + text + " at " + std::to_string(size) + "@" + std::to_string(ratio) + " in " +
                     std::to_string(width));
        test::DecodedImage expected;
        for (std::size_t keep = shown.size(); keep-- > 0 && expected.width == 0;)
          if (shown[keep].width <= width) expected = shown[keep];
        const auto cut = draw(c.file, c.ps, text, size, ratio, width);
        EXPECT_LE(cut.width, width);
        EXPECT_EQ(cut, expected);
      }
    }
  }
  // A family's name, previewed while the preview field (60 characters) is empty, is laid out
  // whole, however long, and the line's width cuts it; a text past the 512 code points laid out
  // ends in the ellipsis even where the line has room.
  const std::string name = "Gly Preview Latin Display Condensed Extra Bold Italic Optical Size 72 Variable";
  const auto whole_name = draw(kDejaVu, "DejaVuSans", name, 12);
  EXPECT_GT(whole_name.width, draw(kDejaVu, "DejaVuSans", name.substr(0, 60), 12).width);
  EXPECT_EQ(draw(kDejaVu, "DejaVuSans", name, 12, 1, 4096), whole_name);
  const std::string latin = fixture("GlyPreviewLatin.ttf");
  const auto laid_out = draw(latin, "GlyPreviewLatin-Regular", std::string(512, 'I'), 6);
  const auto longer = draw(latin, "GlyPreviewLatin-Regular", std::string(600, 'I'), 6, 1, 4096);
  EXPECT_EQ(longer.width, laid_out.width + draw(latin, "GlyPreviewLatin-Regular", "\u2026", 6).width);
  EXPECT_EQ(longer.ink_in_columns(0, laid_out.width), laid_out.ink());
  // Without a line's width (a style's sample glyph) nothing is cut or ended.
  EXPECT_EQ(draw(latin, "GlyPreviewLatin-Regular", std::string(600, 'I'), 6), laid_out);

  // What the face draws, not what the file offers, sets the ending: "..." differs from "…".
  EXPECT_NE(draw(fixture("GlyPreviewCut.ttf"), "GlyPreviewCut-Regular", "\u2026"),
            draw(fixture("GlyPreviewCut.ttf"), "GlyPreviewCut-Regular", "..."));

  // A line too narrow for even the ellipsis draws nothing, as wide as the line.
  auto tiny = draw(kDejaVu, "DejaVuSans", "Hamburgefonstiv", 48, 1, 3);
  EXPECT_EQ(tiny.width, 3);
  EXPECT_EQ(tiny.ink(), 0);
}

// Resident memory of this process, in MiB.
long resident_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return 0;
}

TEST_F(PreviewTest, HostileTablesHoldNoMoreThanTheBudget) {
  // Sparse files of 48 MiB whose layout tables reach to the end of the file; in half of them the
  // cmap too, which the font core refuses, so the face is never opened. And one 32-face collection.
  const std::string font = test::read_all(fixture("GlyPreviewCut.ttf"));
  const std::vector<std::string> layout = {"GDEF", "GPOS", "GSUB", "kern"};
  std::vector<std::string> with_cmap = layout;
  with_cmap.push_back("cmap");
  constexpr std::uint64_t kFile = std::uint64_t(48) << 20;
  for (int i = 0; i < 24; ++i)
    ASSERT_TRUE(test::write_stretched_font(fixture("hostile" + std::to_string(i) + ".ttf"), font, i % 2 ? layout : with_cmap, kFile));
  ASSERT_TRUE(test::write_stretched_font(fixture("hostile.ttc"), font, layout, kFile, 32));

  constexpr std::size_t kBudget = std::size_t(64) << 20;
  PreviewService service(m_scope, m_root / "home", 3, std::size_t(16) << 20, kBudget);
  auto query = [&](const std::string& file, const std::string& ps) {
    return test::preview_query({{"f", file}, {"p", ps}, {"t", "IIfi"}, {"s", "40"}, {"r", "1"}, {"n", "Family Name"}});
  };
  const auto [sans_file, sans_ps] = sans_serif_face();
  const auto in_sans = draw(sans_file, sans_ps, "Family Name");
  const auto drawn = draw(fixture("GlyPreviewCut.ttf"), "GlyPreviewCut-Regular", "IIfi");
  const long before = resident_mib();
  std::vector<std::future<PreviewAnswer>> pending;
  auto ask = [&](const std::string& q) {
    auto promise = std::make_shared<std::promise<PreviewAnswer>>();
    pending.push_back(promise->get_future());
    service.answer(q, [promise](PreviewAnswer answer) { promise->set_value(std::move(answer)); });
  };
  for (int i = 0; i < 24; ++i) ask(query(fixture("hostile" + std::to_string(i) + ".ttf"), "GlyPreviewCut-Regular"));
  for (int i = 0; i < 32; ++i) ask(query(fixture("hostile.ttc"), "GlyPreviewCut-Regular") + "&t=" + std::to_string(i));
  for (std::size_t i = 0; i < pending.size(); ++i) {
    SCOPED_TRACE(i);
    PreviewAnswer answer = pending[i].get();
    ASSERT_EQ(answer.status, 200);
    // Past the core's cmap bound: never opened, the family's name in sans-serif instead.
    if (i < 24 && i % 2 == 0) EXPECT_EQ(test::decode_png(answer.png), in_sans);
  }
  EXPECT_LE(service.held_bytes(), kBudget);
  EXPECT_LT(resident_mib() - before, 2 * long(kBudget >> 20)) << "before " << before << " MiB";

  // The next draw of a sound face is what it always was, and closing gives every byte back.
  EXPECT_EQ(test::decode_png(service.answer_now(query(fixture("GlyPreviewCut.ttf"), "GlyPreviewCut-Regular")).png), drawn);
  service.stop();
  EXPECT_EQ(service.held_bytes(), 0u);
}

TEST_F(PreviewTest, MissingCharactersComeFromSansSerif) {
  // The fixture has "I" only (16 px wide at 40 px); 中 comes from sans-serif, between the two.
  auto mixed = draw(fixture("GlyPreviewLatin.ttf"), "GlyPreviewLatin-Regular", "I中I");
  auto alone = draw(fixture("GlyPreviewLatin.ttf"), "GlyPreviewLatin-Regular", "II");
  EXPECT_GT(mixed.width, alone.width + 30);
  EXPECT_GT(mixed.ink_in_columns(18, mixed.width - 18), 40 * 255);
  // DejaVu Sans has no Han either.
  auto latin_han = draw(kDejaVu, "DejaVuSans", "A中B");
  auto latin = draw(kDejaVu, "DejaVuSans", "AB");
  EXPECT_GT(latin_han.ink(), latin.ink() + 40 * 255);
}

TEST_F(PreviewTest, BrokenFacesDrawTheirNameInSansSerif) {
  const std::string dejavu = test::read_all(kDejaVu);
  test::write_all(fixture("truncated.ttf"), dejavu.substr(0, dejavu.size() / 3));
  test::write_all(fixture("short.ttf"), dejavu.substr(0, 40));
  // Every outline overwritten: the name is found, the glyphs cannot be read.
  std::string scribbled = dejavu;
  std::fill(scribbled.begin() + 56648, scribbled.begin() + 614156, '\x7f');
  test::write_all(fixture("scribbled.ttf"), scribbled);
  test::write_all(fixture("garbage.otf"), std::string(5000, '\x5a'));
  test::write_all(fixture("empty.ttc"), "");
  const auto [sans_file, sans_ps] = sans_serif_face();
  const auto in_sans = draw(sans_file, sans_ps, "Family Name");
  ASSERT_GT(in_sans.ink(), 0);
  struct Case {
    std::string file, ps;
  };
  const std::vector<Case> cases = {
      {fixture("truncated.ttf"), "DejaVuSans"},
      {fixture("short.ttf"), "DejaVuSans"},
      {fixture("scribbled.ttf"), "DejaVuSans"},
      {fixture("garbage.otf"), "Garbage"},
      {fixture("empty.ttc"), "Empty"},
      {fixture("no-glyphs.ttf"), "GlyNoGlyphs-Regular"},
      {fixture("GlyPreviewLatin.ttf"), "NotInThisFile"},
      {fixture("GlyPreviewVar.ttf"), "Other-Bold"},  // the file's own instance name, not the core's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.ps);
    for (const bool with_name : {true, false}) {
      std::vector<std::pair<std::string, std::string>> params = {
          {"f", c.file}, {"p", c.ps}, {"t", with_name ? "IIII" : "Family Name"}, {"s", "40"}, {"r", "1"}};
      if (with_name) params.push_back({"n", "Family Name"});
      PreviewAnswer answer = m_service.answer_now(test::preview_query(params));
      EXPECT_EQ(answer.status, 200);
      EXPECT_EQ(test::decode_png(answer.png), in_sans);
    }
  }
}

TEST_F(PreviewTest, RefusalsDrawNothing) {
  fs::create_directories(m_root / "outside");
  test::copy_font(kDejaVu, m_root / "outside/DejaVuSans.ttf");
  fs::create_symlink(m_root / "outside/DejaVuSans.ttf", fixture("link-out.ttf"));
  test::copy_font(kDejaVu, fixture("font.txt"));
  fs::create_directories(fixture("folder.ttf"));
  fs::create_directories(m_root / "home/.fonts");
  test::copy_font(fixture("GlyPreviewLatin.ttf"), m_root / "home/.fonts/Latin.ttf");
  struct Case {
    std::string query;
    int status;
  };
  auto q = [](const std::string& file, const std::string& s = "20") {
    return test::preview_query({{"f", file}, {"p", "X"}, {"t", "I"}, {"s", s}, {"r", "1"}});
  };
  const std::vector<Case> cases = {
      {q(m_root / "outside/DejaVuSans.ttf"), 403},
      {q(fixture("link-out.ttf")), 403},
      {q(fixture("font.txt")), 403},
      {q(fixture("folder.ttf")), 403},
      {q(fixture("../outside/DejaVuSans.ttf")), 403},
      {q("/etc/passwd"), 403},
      {q(fixture("missing.ttf")), 404},
      {q("/usr/share/fonts/missing.ttf"), 404},
      {q(m_root / "outside/missing.ttf"), 403},
      {q(m_root / "home/.fonts/Latin.ttf"), 200},  // a default font folder of this home
      {q(kDejaVu), 200},
      {q("DejaVuSans.ttf"), 400},
      {q(kDejaVu, "big"), 400},
      {q(kDejaVu, ""), 400},
      {"f=" + std::string(kDejaVu) + "&p=X&t=I&s=20", 400},
      {"p=X&t=I&s=20&r=1", 400},
      {q(kDejaVu) + "&t=%FF", 200},  // only the first value counts
      {q(kDejaVu) + "&w=0", 200},
      {q(kDejaVu) + "&w=-5", 200},  // widths are clamped, as sizes are
      {q(kDejaVu) + "&w=99999", 200},
      {q(kDejaVu) + "&w=wide", 400},
      {q(kDejaVu) + "&w=", 400},
      {test::preview_query({{"f", kDejaVu}, {"p", "X"}, {"t", "\xff"}, {"s", "20"}, {"r", "1"}}), 400},
      {"", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PreviewAnswer answer = m_service.answer_now(c.query);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.png.empty(), c.status != 200);
  }
}

TEST_F(PreviewTest, StoppingAnswersWhatWaitsAndDrawsNothingMore) {
  PreviewService service(m_scope, m_root / "home", 1);
  auto query = [](int i) {
    return test::preview_query({{"f", kDejaVu}, {"p", "DejaVuSans"}, {"t", "I" + std::to_string(i)}, {"s", "20"}, {"r", "1"}});
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, PreviewAnswer> answers;
  bool release = false;
  auto keep = [&](int i) {
    return [&, i](PreviewAnswer answer) {
      std::unique_lock lock(mutex);
      answers.emplace(i, std::move(answer));
      changed.notify_all();
      // The first image's thread is held here, so the others are still waiting when stop comes.
      if (i == 0) changed.wait(lock, [&] { return release; });
    };
  };
  service.answer(query(0), keep(0));
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return answers.contains(0); });
  }
  for (int i = 1; i <= 5; ++i) service.answer(query(i), keep(i));
  auto stopped = std::async(std::launch::async, [&] { service.stop(); });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return answers.size() == 6; });
    release = true;
    changed.notify_all();
  }
  stopped.get();  // joined only after the image being drawn was answered
  EXPECT_EQ(answers.at(0).status, 200);
  EXPECT_GT(answers.at(0).width, 0);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(answers.at(i).status, 503) << i;

  // Stopped: refused at once, on the caller's thread.
  const auto caller = std::this_thread::get_id();
  bool answered = false;
  service.answer(query(0), [&](PreviewAnswer answer) {
    answered = true;
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(std::this_thread::get_id(), caller);
  });
  EXPECT_TRUE(answered);
}

TEST(PreviewCache, KeepsTheMostRecentWithinItsBytes) {
  PreviewCache cache(10000);
  for (int i = 0; i < 100; ++i) cache.store("image " + std::to_string(i), std::string(1000, 'x'));
  EXPECT_LE(cache.bytes(), 10000u);
  EXPECT_TRUE(cache.find("image 99"));
  EXPECT_FALSE(cache.find("image 0"));
  cache.store("huge", std::string(20000, 'x'));  // larger than the whole bound: not kept
  EXPECT_FALSE(cache.find("huge"));
  EXPECT_TRUE(cache.find("image 99"));
}

}  // namespace
}  // namespace glyphary
