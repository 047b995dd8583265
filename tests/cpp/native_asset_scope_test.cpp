// The asset protocol's grant: only files inside a granted folder, judged on the file opened.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "native/asset_file_type.h"
#include "native/asset_scope.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

// Builds a fresh tree for each test: a granted folder fonts and, beside it, a folder private that
// was never granted. Links inside fonts lead both out of the grant and back into it, so a check on
// the path's text alone would give wrong answers.
class AssetScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "glyphary-scope-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own buffer.
    root = mkdtemp(pattern.data());
    fs::create_directories(root + "/fonts/sub");
    fs::create_directories(root + "/private");
    std::ofstream(root + "/fonts/a.ttf") << "font";
    std::ofstream(root + "/fonts/sub/b.OTF") << "font";
    std::ofstream(root + "/private/secret.ttf") << "secret";
    fs::create_symlink(root + "/private/secret.ttf", root + "/fonts/leak.ttf");
    fs::create_symlink(root + "/private", root + "/fonts/leakdir");
    fs::create_symlink(root + "/fonts/a.ttf", root + "/fonts/alias.ttf");
    // It carries a font's extension but is no regular file.
    mkfifo((root + "/fonts/pipe.ttf").c_str(), 0600);
    // Granted with a trailing slash, while the paths opened later have none after the folder's
    // name.
    ASSERT_TRUE(scope.allow(root + "/fonts/"));
  }
  // remove_all deletes links themselves and does not follow them.
  void TearDown() override { fs::remove_all(root); }

  // "ok", or why the file was refused.
  std::string open(const std::string& path) {
    auto file = scope.open(path);
    // Success also requires that the returned file really holds an open descriptor.
    if (file) return *file ? "ok" : "no descriptor";
    return file.error() == Refusal::Forbidden ? "refused" : "missing";
  }

  std::string root;
  AssetScope scope;
};

TEST_F(AssetScopeTest, ServesOnlyRegularFilesInsideTheGrant) {
  const std::pair<std::string, std::string> cases[] = {
      {"/fonts/a.ttf", "ok"},
      {"/fonts/sub/b.OTF", "ok"},
      {"/fonts/alias.ttf", "ok"},
      {"/fonts/../private/secret.ttf", "refused"},
      {"/fonts/sub/../../private/secret.ttf", "refused"},
      {"/fonts/leak.ttf", "refused"},
      {"/fonts/leakdir/secret.ttf", "refused"},
      {"/private/secret.ttf", "refused"},
      {"/fonts/sub", "refused"},
      {"/fonts/pipe.ttf", "refused"},
      {"/fonts/none.ttf", "missing"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(open(root + path), expected) << path;
  // Only a file missing from a granted folder is told as missing; nothing about others.
  EXPECT_EQ(open(""), "refused");
  // The same absent file name gives "missing" under fonts but "refused" here, so the answer does
  // not reveal what exists outside the grant.
  EXPECT_EQ(open(root + "/private/none.ttf"), "refused");
  EXPECT_EQ(open(root + "/fonts/../private/none.ttf"), "refused");
  // The folder that should hold the file is absent too, so this is refused and not told as
  // missing.
  EXPECT_EQ(open(root + "/fonts/sub/deeper/none.ttf"), "refused");
  // permits accepts a folder inside the grant, which open refuses because it serves files only.
  EXPECT_TRUE(scope.permits(root + "/fonts/sub"));
  EXPECT_FALSE(scope.permits(root + "/fonts/leak.ttf"));
  // A folder whose name only begins like a granted one is not inside it.
  fs::create_directories(root + "/fonts2");
  // Comparing bare prefixes would accept this path, since "/fonts2" begins with "/fonts".
  std::ofstream(root + "/fonts2/c.ttf") << "x";
  EXPECT_EQ(open(root + "/fonts2/c.ttf"), "refused");
}

TEST_F(AssetScopeTest, AGrantIsNeverEmptyAndANotYetExistingFolderIsNormalised) {
  // An empty path is turned down and must not end up as a grant for everything.
  EXPECT_FALSE(scope.allow(""));
  EXPECT_EQ(open("/etc/hostname"), "refused");
  // The dots are resolved before the folder exists, leaving root/later, and the grant holds once
  // it has been created.
  ASSERT_TRUE(scope.allow(root + "/later/./x/../"));
  fs::create_directories(root + "/later");
  std::ofstream(root + "/later/c.ttf") << "x";
  EXPECT_EQ(open(root + "/later/c.ttf"), "ok");
}

TEST(AssetScope, TheParentOfAFileAtTheTopIsTheRoot) {
  AssetScope whole;
  ASSERT_TRUE(whole.allow("/"));
  // The file's parent is "/", which is granted, so its absence may be told. The same name without
  // the slash is relative and is refused.
  EXPECT_EQ(whole.open("/glyphary-no-such-file.ttf"), std::unexpected(Refusal::NotFound));
  EXPECT_EQ(whole.open("glyphary-no-such-file.ttf"), std::unexpected(Refusal::Forbidden));
}

TEST(AssetFileType, ByExtensionInAnyCase) {
  // Only the last component's extension counts, so the dot in the folder "/a.ttf" gives b no font
  // type.
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b.ttf", "font/ttf"},         {"/a/B.TTF", "font/ttf"},      {"/a/b.Otf", "font/otf"},
      {"/a/b.ttc", "font/collection"},  {"/a/b.woff2", "font/woff2"},  {"/a.ttf/b", "application/octet-stream"},
      {"/a/b", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(asset_file_type(path), type) << path;
}

}  // namespace
}  // namespace glyphary
