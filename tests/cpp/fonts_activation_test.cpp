/*
 * Checks which font paths count as remote and what happens when fonts are switched on or off. For
 * the session scope, a remote file is first copied into the cache folder and the copy is
 * registered, while a local file is registered where it lies. Every path given yields one row in
 * the same order, holding either the path used or an error text. The tests work on real files in a
 * temporary folder, but the font manager and the volume types are fakes.
 */
#include "fonts/font_activation.h"

#include <gtest/gtest.h>

#include "fonts/font_cache.h"
#include "fonts/remote_volume.h"
#include "fonts_test_support.h"
#include "platform/fake/fake_font_manager.h"
#include "platform/fake/fake_volume_info.h"
#include "platform/linux/statfs_volume_info.h"

namespace glyphary {
namespace {

using test::TempFolder;

TEST(RemoteVolume, CloudFoldersAndNetworkVolumesAreRemote) {
  TempFolder root;
  std::string home = root / "home";
  test::write_all(root / "share/a.ttf", "x");
  test::write_all(root / "local/a.ttf", "x");
  FakeVolumeInfo volumes;
  volumes.set_type(root / "share", "smbfs");
  volumes.set_type(root / "nfs", "NFS");
  volumes.set_type(root / "fuse", "fuse");
  test::write_all(root / "nfs/a.ttf", "x");
  test::write_all(root / "fuse/a.ttf", "x");
  // The cloud folders are recognized from the path text below the home folder, in exact letter
  // case. Only what lies inside them is remote, not the CloudStorage folder itself. Other paths
  // depend on the type of their volume.
  const std::pair<std::string, bool> cases[] = {
      {home + "/Library/CloudStorage/Drive/a.ttf", true},  // missing, yet remote by its place
      {home + "/Library/Mobile Documents/a.ttf", true},
      {home + "/Library/CloudStorage", false},
      {home + "/library/CloudStorage/a.ttf", false},
      {root / "share/a.ttf", true},
      {root / "fuse/a.ttf", true},
      {root / "nfs/a.ttf", false},  // type names match only in their own letter case
      {root / "local/a.ttf", false},
      {root / "local", false},
      {root / "gone/a.ttf", false},
      {"", false},
  };
  for (const auto& [path, remote] : cases) EXPECT_EQ(is_remote_path(path, home, volumes), remote) << path;
}

TEST(RemoteVolume, StatfsTypesAreNamedForTheRemoteTest) {
  // Two numbers share the name "cifs", and a number without a known name gives empty text.
  const std::pair<long, const char*> cases[] = {
      {0x6969, "nfs"},      {0xFF534D42, "cifs"}, {0xFE534D42, "cifs"}, {0x517B, "smbfs"},
      {0x65735546, "fuse"}, {0xEF53, ""},         {0x01021994, ""},
  };
  for (const auto& [magic, name] : cases) EXPECT_EQ(file_system_type_name(magic), name) << std::hex << magic;
  StatfsVolumeInfo volumes;
  // A path that cannot be looked up gives no value at all, which differs from the empty name of an
  // unlisted type.
  EXPECT_EQ(volumes.file_system_type("/nonexistent/glyphary"), std::nullopt);
}

// `m_root` comes first because the places and font paths below are built from it, and it is
// destroyed last, after everything that uses its files.
class FontActivation : public ::testing::Test {
 protected:
  TempFolder m_root;
  ActivationPlaces m_places{m_root / "home", m_root / "home/.local/share/Quillon/字体缓存"};
  std::string m_cloud_font = m_places.home + "/Library/CloudStorage/Drive/Font.ttf";
  std::string m_share_font = m_root / "share/Font.ttf";
  std::string m_local_font = m_root / "local/Font.ttf";
  FakeFontManager m_fonts;
  FakeVolumeInfo m_volumes;

  void SetUp() override {
    // The same system font goes to all three places, so any difference in the results comes from
    // where the file lies. The cloud font is remote by its path, the share font only through the
    // volume type set below.
    for (const auto& path : {m_cloud_font, m_share_font, m_local_font}) test::copy_font(test::system_font(), path);
    m_volumes.set_type(m_root / "share", "smbfs");
  }
  Json run(Activation activation, std::vector<std::string> paths, FontScope scope = FontScope::session) {
    return activate_fonts(activation, paths, scope, m_places, m_fonts, m_volumes);
  }
  // Works out the cache path expected for a source from its path and its current stamp. The source
  // must exist, because the stamp is read without a check.
  std::string copy_of(const std::string& source) {
    return m_places.cache_folder + "/" + cache_name(source, *read_source_stamp(source));
  }
};

TEST_F(FontActivation, RemoteFilesAreSwitchedOnThroughTheirCacheCopy) {
  Json rows = run(Activation::on, {m_share_font, m_cloud_font, m_local_font});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Json{{"path", m_share_font}, {"ok", true}, {"local", copy_of(m_share_font)}}));
  EXPECT_EQ(rows[1]["local"], copy_of(m_cloud_font));
  // A local file is reported under its own path, with no copy in between.
  EXPECT_EQ(rows[2]["local"], m_local_font);
  EXPECT_TRUE(m_fonts.is_registered(copy_of(m_share_font), FontScope::session));

  // Switching off finds the copy again and unregisters it.
  Json off = run(Activation::off, {m_share_font});
  EXPECT_EQ(off[0], (Json{{"path", m_share_font}, {"ok", true}, {"local", copy_of(m_share_font)}}));
  EXPECT_FALSE(m_fonts.is_registered(copy_of(m_share_font), FontScope::session));
}

TEST_F(FontActivation, ProcessScopeAndSwitchingOffNeverCopy) {
  // With the process scope even a remote file is used from where it lies.
  EXPECT_EQ(run(Activation::on, {m_share_font}, FontScope::process)[0]["local"], m_share_font);
  // The second path does not exist. Switching it off still gives a row, with the source path
  // itself as `local`.
  EXPECT_EQ(run(Activation::off, {m_cloud_font, m_places.home + "/Library/CloudStorage/gone.ttf"})[1]["local"],
            m_places.home + "/Library/CloudStorage/gone.ttf");
  // Checked after both calls, so neither may even create the folder.
  EXPECT_FALSE(std::filesystem::exists(m_places.cache_folder));
}

TEST_F(FontActivation, EveryProblemIsARowOfItsOwn) {
  std::string refused_plain = m_root / "local/plain.ttf";
  std::string refused_coded = m_root / "local/coded.ttf";
  std::string registered_twice = m_root / "local/twice.ttf";
  // A refusal without details gets the general text. With details, the row shows the message
  // followed by the code in full-width brackets, as in "磁盘已满（7）".
  m_fonts.refuse(refused_plain, std::nullopt);
  m_fonts.refuse(refused_coded, FontManagerError{7, "磁盘已满"});
  m_fonts.refuse(registered_twice, FontManagerError{font_manager_code::already_registered, "字体已经注册"});
  std::string gone_cloud = m_places.home + "/Library/CloudStorage/gone.ttf";
  std::string notes = m_root / "local/notes.ttf";
  test::write_all(notes, "text");
  // Cut at the zero byte, this path would equal `m_local_font`, a valid font, and the wrong name
  // would seem to succeed. It must be refused as a whole.
  std::string nul_path = m_local_font + std::string(1, '\0') + "x";

  // The good font stands last to show that the problems before it don't stop the batch.
  Json rows = run(Activation::on,
                  {refused_plain, refused_coded, registered_twice, gone_cloud, notes, "", nul_path, m_local_font});
  // A null stands for success. The missing cloud file carries the system's own error text, while
  // the text file with a font's name gets the font manager's code 103.
  const std::pair<std::string, Json> expected[] = {
      {refused_plain, "启用失败"},
      {refused_coded, "磁盘已满（7）"},
      {registered_twice, nullptr},
      {gone_cloud, "No such file or directory (os error 2)"},
      {notes, "无法识别的字体文件（103）"},
      {"", "路径无效"},
      {nul_path, "路径无效"},
      {m_local_font, nullptr},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]["path"], expected[i].first);
    EXPECT_EQ(rows[i]["ok"], expected[i].second.is_null());
    // A successful row is checked by its `local` path and a failed one by its `error`.
    if (expected[i].second.is_null())
      EXPECT_EQ(rows[i]["local"], expected[i].first);
    else
      EXPECT_EQ(rows[i]["error"], expected[i].second);
  }
  // The zero byte never reached the font manager as a shorter path.
  for (const auto& call : m_fonts.calls()) EXPECT_EQ(call.find('\0'), std::string::npos);

  // "Not registered" counts as success only when switching off, "already registered" only when on.
  m_fonts.refuse(notes, FontManagerError{font_manager_code::not_registered, "字体没有注册"});
  EXPECT_EQ(run(Activation::on, {notes})[0]["error"], "字体没有注册（201）");
  EXPECT_EQ(run(Activation::off, {notes})[0]["ok"], true);
  // The refusal set for this path at the start still holds: it passed as success when switching
  // on, and the same code is an error here.
  EXPECT_EQ(run(Activation::off, {registered_twice})[0]["error"], "字体已经注册（105）");
}

}  // namespace
}  // namespace glyphary
