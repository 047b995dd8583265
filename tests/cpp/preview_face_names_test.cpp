#include "preview/face_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <map>

#include "fonts_test_support.h"
#include "preview/font_file_table.h"
#include "preview/fvar_table.h"
#include "preview_test_support.h"

namespace glyphary {
namespace {

using test::TempFolder;

// Reads of `bytes` as a font file gives them.
FontBytesReader reader_of(const std::string& bytes) {
  return [&bytes](std::uint64_t offset, std::uint64_t length) {
    return offset >= bytes.size() ? std::string() : bytes.substr(offset, length);
  };
}

// The font core's names for these files, in its order; a variable face's own name is found too,
// though not listed.
TEST(PreviewFaceNames, FollowTheFontCoreRule) {
  TempFolder root;
  ASSERT_TRUE(test::make_fixtures("fonts/make_fixtures.py", root / "core"));
  ASSERT_TRUE(test::make_fixtures("preview/make_preview_fonts.py", root / "preview"));
  const std::string cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  const std::map<std::string, std::vector<std::string>> cases = {
      {root / "core/mac-names.ttf", {"MacPS"}},
      {root / "core/ps-german.ttf", {"DeutschPS"}},  // a PostScript name in another language
      {root / "core/zh-only.ttf", {"ZhOnly-Regular"}},
      {root / "core/ja-only.ttf", {""}},
      {root / "core/mono-italic.ttf", {"MonoItalic-Light Italic"}},
      {root / "core/three.ttc", {"CollOne-Regular", "CollThree-Regular"}},  // the second face has no cmap
      {root / "core/var-instances.ttf",
       {"NotoSansSC-Bold", "NotoSansSC-SemiBold", "NotoSansSC-Light", "NotoSansSC-Zero"}},
      {root / "core/var-no-wght.ttf", {"WidthPrefix2-Condensed"}},
      // A family of no ASCII letters gives no instance names: the face keeps its own.
      {root / "core/var-hanzi-family.ttf", {"HanziVar-Regular"}},
      {root / "core/web2.ttf", {}},
      {root / "preview/GlyPreviewVar.ttf", {"GlyVarPrefix-Light", "GlyVarPrefix-Regular", "GlyVarPrefix-SemiBold", "GlyVarPrefix-Bold"}},
      {cjk,
       {"NotoSansCJKjp-Regular", "NotoSansCJKkr-Regular", "NotoSansCJKsc-Regular", "NotoSansCJKtc-Regular",
        "NotoSansCJKhk-Regular", "NotoSansMonoCJKjp-Regular", "NotoSansMonoCJKkr-Regular", "NotoSansMonoCJKsc-Regular",
        "NotoSansMonoCJKtc-Regular", "NotoSansMonoCJKhk-Regular"}},
  };
  std::map<std::string, std::string> files;
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    files[path] = test::read_all(path);
    EXPECT_EQ(named_faces(reader_of(files[path]), files[path].size()).listed(), expected);
  }

  // Each instance finds its coordinates; a variable face's own name its default; the faces of a
  // collection their index.
  const std::string& var_bytes = files[root / "preview/GlyPreviewVar.ttf"];
  const FaceList var = named_faces(reader_of(var_bytes), var_bytes.size());
  EXPECT_EQ(instance_coordinates(reader_of(var_bytes), var.find("GlyVarPrefix-SemiBold").value()), std::vector<std::int32_t>{600 << 16});
  const auto own = var.find("GlyPreviewVar-Regular");
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->listed);
  EXPECT_EQ(own->axes, 0u);
  const std::string& no_wght = files[root / "core/var-no-wght.ttf"];
  EXPECT_TRUE(named_faces(reader_of(no_wght), no_wght.size()).find("WidthVar-Regular"));
  EXPECT_EQ(named_faces(reader_of(files[cjk]), files[cjk].size()).find("NotoSansCJKsc-Regular")->index, 2u);
  const std::string& three = files[root / "core/three.ttc"];
  EXPECT_EQ(named_faces(reader_of(three), three.size()).find("CollThree-Regular")->index, 2u);
}

TEST(PreviewFaceNames, HostileFilesCostAboutTheirSize) {
  TempFolder root;
  ASSERT_TRUE(test::make_fixtures("preview/make_preview_fonts.py", root.path()));

  // 65,535 axes claimed for 5,450 instances of 156 bytes: each instance holds the 38 coordinates
  // that fit in its record, its own.
  const std::string many_axes = test::read_all(root / "many-axes.ttf");
  const FaceList axes = named_faces(reader_of(many_axes), many_axes.size());
  ASSERT_EQ(axes.listed().size(), 5450u);
  const NamedFace face = axes.find("GlyManyAxes-S7").value();
  EXPECT_EQ(face.axes, 38u);
  const std::vector<std::int32_t> coords = instance_coordinates(reader_of(many_axes), face);
  ASSERT_EQ(coords.size(), 38u);
  EXPECT_EQ(coords.front(), 700 << 16);
  EXPECT_EQ(coords.back(), 737 << 16);

  // 100,000 offsets of one face: parsed once, listed as often as the file's size allows an
  // offset list, as the font core lists it.
  const std::string repeated = test::read_all(root / "repeated-face.ttc");
  const auto listed = named_faces(reader_of(repeated), repeated.size()).listed();
  EXPECT_EQ(listed.size(), (repeated.size() - 12) / 48);
  EXPECT_EQ(listed.back(), "GlyRepeated-Regular");

  // A collection claiming four billion faces at one offset, a directory claiming 65535 tables,
  // truncated files: nothing crashes, and the count is bounded by the file size.
  std::string many = std::string("ttcf\0\1\0\0\xff\xff\xff\xff", 12) + std::string(4096, '\0');
  std::string tables = std::string("\0\1\0\0\xff\xff", 6) + std::string(200, '\x7f');
  const std::string dejavu = test::read_all(test::system_font());
  for (const std::string& bytes : {many, tables, dejavu.substr(0, 100), dejavu.substr(0, 12), std::string()})
    EXPECT_LE(named_faces(reader_of(bytes), bytes.size()).listed().size(), bytes.size() / 48 + 1);
}

TEST(PreviewFaceNames, AFileIsParsedOnceUntilItChanges) {
  TempFolder root;
  ASSERT_TRUE(test::make_fixtures("preview/make_preview_fonts.py", root.path()));
  const std::string path = root / "GlyPreviewVar.ttf";
  FontFileTable table;
  auto open = [&] {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    EXPECT_EQ(fstat(fd.get(), &st), 0);
    return table.adopt(std::move(fd), st, path);
  };
  const FaceList* first = &open()->faces();  // the file is closed again at once
  EXPECT_EQ(&open()->faces(), first);
  test::set_mtime(path, 1000000000, 0);
  const auto changed = open();
  EXPECT_NE(&changed->faces(), first);
  EXPECT_TRUE(changed->find_face("GlyVarPrefix-Bold"));
}

}  // namespace
}  // namespace glyphary
