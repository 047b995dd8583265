#include "preview/face_names.h"

#include <gtest/gtest.h>

#include <map>

#include "fonts_test_support.h"
#include "preview/font_file.h"
#include "preview_test_support.h"

namespace glyphary {
namespace {

using test::TempFolder;

std::vector<NamedFace> faces_of(const std::string& path) {
  const std::string bytes = test::read_all(path);
  FontBytesReader read = [&bytes](std::uint64_t offset, std::uint32_t length) {
    return offset >= bytes.size() ? std::string() : bytes.substr(offset, length);
  };
  return named_faces(read, bytes.size());
}

std::vector<std::string> names_of(const std::vector<NamedFace>& faces) {
  std::vector<std::string> names;
  for (const auto& face : faces) names.push_back(face.ps);
  return names;
}

// The font core's names for these files come first, in its order; a variable face's static name
// follows its instances.
TEST(PreviewFaceNames, FollowTheFontCoreRule) {
  TempFolder root;
  ASSERT_TRUE(test::make_fixtures("fonts/make_fixtures.py", root / "core"));
  ASSERT_TRUE(test::make_fixtures("preview/make_preview_fonts.py", root / "preview"));
  const std::map<std::string, std::vector<std::string>> cases = {
      {root / "core/mac-names.ttf", {"MacPS"}},
      {root / "core/ps-german.ttf", {"DeutschPS"}},  // a PostScript name in another language
      {root / "core/zh-only.ttf", {"ZhOnly-Regular"}},
      {root / "core/ja-only.ttf", {""}},
      {root / "core/mono-italic.ttf", {"MonoItalic-Light Italic"}},
      {root / "core/three.ttc", {"CollOne-Regular", "CollThree-Regular"}},  // the second face has no cmap
      {root / "core/var-instances.ttf",
       {"NotoSansSC-Bold", "NotoSansSC-SemiBold", "NotoSansSC-Light", "NotoSansSC-Zero", "NotoSansSC-Regular"}},
      {root / "core/var-no-wght.ttf", {"WidthPrefix2-Condensed", "WidthVar-Regular"}},
      // A family of no ASCII letters gives no instance names: the face keeps its own.
      {root / "core/var-hanzi-family.ttf", {"HanziVar-Regular"}},
      {root / "core/web2.ttf", {}},
      {root / "preview/GlyPreviewVar.ttf",
       {"GlyVarPrefix-Light", "GlyVarPrefix-Regular", "GlyVarPrefix-SemiBold", "GlyVarPrefix-Bold", "GlyPreviewVar-Regular"}},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
       {"NotoSansCJKjp-Regular", "NotoSansCJKkr-Regular", "NotoSansCJKsc-Regular", "NotoSansCJKtc-Regular",
        "NotoSansCJKhk-Regular", "NotoSansMonoCJKjp-Regular", "NotoSansMonoCJKkr-Regular", "NotoSansMonoCJKsc-Regular",
        "NotoSansMonoCJKtc-Regular", "NotoSansMonoCJKhk-Regular"}},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(names_of(faces_of(path)), expected);
  }

  // Each instance carries its coordinates; the collection's faces their index.
  auto var = faces_of(root / "preview/GlyPreviewVar.ttf");
  ASSERT_EQ(var.size(), 5u);
  EXPECT_EQ(var[2].coords, std::vector<std::int32_t>{600 << 16});
  EXPECT_TRUE(var[4].coords.empty());
  auto cjk = faces_of("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  EXPECT_EQ(cjk[2].index, 2u);
  auto three = faces_of(root / "core/three.ttc");
  EXPECT_EQ(three[1].index, 2u);
}

TEST(PreviewFaceNames, HostileFilesGiveNoFacesQuickly) {
  // A collection claiming four billion faces at one offset, a directory claiming 65535 tables,
  // truncated files: nothing crashes, and the count is bounded by the file size.
  std::string many = std::string("ttcf\0\1\0\0\xff\xff\xff\xff", 12) + std::string(4096, '\0');
  std::string tables = std::string("\0\1\0\0\xff\xff", 6) + std::string(200, '\x7f');
  const std::string dejavu = test::read_all(test::system_font());
  for (const std::string& bytes : {many, tables, dejavu.substr(0, 100), dejavu.substr(0, 12), std::string()}) {
    FontBytesReader read = [&bytes](std::uint64_t offset, std::uint32_t length) {
      return offset >= bytes.size() ? std::string() : bytes.substr(offset, length);
    };
    auto faces = named_faces(read, bytes.size());
    EXPECT_LE(faces.size(), bytes.size() / 48 + 1);
  }
}

}  // namespace
}  // namespace glyphary
