/*
 * Tests the font cache in two steps: the naming functions against fixed tables, then FontCache on
 * real files in a temporary folder. A copy's name hashes the source's path, size and modification
 * time and ends in the path's last component, so the copy tests change one of these and see
 * whether the returned path changes. The cache folder starts out absent, and some tests check that
 * it stays so when no copy is made.
 */
#include "fonts/font_cache.h"

#include <gtest/gtest.h>
#include <fcntl.h>

#include <thread>
#include <vector>

#include "fonts_test_support.h"

namespace glyphary {
namespace {

using test::TempFolder;

// Expected names from an independent implementation of the byte stream and of SipHash-1-3.
TEST(FontCacheName, HashesPathSizeAndTimeAsTheStoredCopiesDo) {
  struct Case {
    std::string path;
    SourceStamp stamp;
    std::string expected;
  };
  // The first two rows differ only in the time, so a source without one still gets a name, with
  // another hash. The third counts nanoseconds forward from negative seconds: -5 and 999999999
  // mean 1 ns before -4 s. An empty path leaves nothing after the dash.
  const Case cases[] = {
      {"/home/u/Library/CloudStorage/盘/Font.ttf", {12345, SourceStamp::Time{1700000000, 123456789}},
       "015ecde39f44bbf5-Font.ttf"},
      {"/home/u/Library/CloudStorage/盘/Font.ttf", {12345, std::nullopt}, "14bc212081703f75-Font.ttf"},
      {"/mnt/share/old.otf", {0, SourceStamp::Time{-5, 999999999}}, "362ee84c473ac439-old.otf"},
      {"", {1, SourceStamp::Time{0, 0}}, "544876a9254b0352-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(cache_name(c.path, c.stamp), c.expected);
  }
}

TEST(FontCacheName, NormalisesTimesWithNegativeNanoseconds) {
  struct Case {
    std::int64_t seconds, nanoseconds;
    std::optional<std::pair<std::int64_t, std::uint32_t>> expected;
  };
  // One second may be borrowed: -1 s and -1 ns become -2 s and 999999999 ns. After one borrow,
  // -1000000001 ns is still -1 ns, so there is no result, and a full 1000000000 ns is refused, not
  // carried over.
  const Case cases[] = {
      {1700000000, 5, std::pair{1700000000, 5u}},
      {-1, -1, std::pair{-2, 999999999u}},
      {0, 999999999, std::pair{0, 999999999u}},
      {0, 1000000000, std::nullopt},
      {-3, -1000000001, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + "/" + std::to_string(c.nanoseconds));
    auto time = normalized_time(c.seconds, c.nanoseconds);
    ASSERT_EQ(time.has_value(), c.expected.has_value());
    if (time) {
      EXPECT_EQ(std::pair(time->seconds, time->nanoseconds), *c.expected);
    }
  }
}

TEST(FontCacheName, TemporaryNameNeverEqualsTheCacheName) {
  // The extension is replaced by ".part", or ".part" is added if there is none. A name already
  // ending in ".part" would come out unchanged that way, so it gets a second one.
  const std::pair<const char*, const char*> cases[] = {
      {"0123456789abcdef-a.ttf", "0123456789abcdef-a.part"},
      {"0123456789abcdef-font", "0123456789abcdef-font.part"},
      {"0123456789abcdef-a.b.otf", "0123456789abcdef-a.b.part"},
      {"0123456789abcdef-font.", "0123456789abcdef-font.part"},
      {"0123456789abcdef-x.part", "0123456789abcdef-x.part.part"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(temporary_name(name), expected) << name;
}

TEST(FontCacheName, LastComponentCannotLeaveTheCacheFolder) {
  // A trailing slash or "." is skipped to reach "b", but a final ".." gives an empty string
  // instead of a folder name.
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/Font.ttf", "Font.ttf"}, {"/a/b/", "b"}, {"/a/b/.", "b"}, {"/a/b/..", ""},
      {"/", ""},                     {"", ""},       {"Font.ttf", "Font.ttf"}, {"..", ""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(last_component(path), expected) << path;
}

class FontCacheCopy : public ::testing::Test {
 protected:
  // Must stay the first member: the initialisers of the source path and the cache use it.
  TempFolder m_root;
  std::string m_source = m_root / "share/Font.ttf";
  FontCache m_cache{m_root / "support/Quillon/字体缓存"};

  void SetUp() override { test::copy_font(test::system_font(), m_source); }
};

TEST_F(FontCacheCopy, CopiesOnceAndAgainOnlyWhenTheSourceChanges) {
  auto first = m_cache.local_copy(m_source);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, m_cache.folder() + "/" + cache_name(m_source, *read_source_stamp(m_source)));
  EXPECT_EQ(test::read_all(*first), test::read_all(m_source));

  // Same path, size and time: the copy is found by name and the source is not read again.
  struct stat before {};
  ::stat(m_source.c_str(), &before);
  std::string changed = test::read_all(m_source);
  // Flipping bits in one byte changes the content but keeps the size.
  changed[100] ^= 0x55;
  test::write_all(m_source, changed);
  // The write above moved the modification time; putting it back to the nanosecond makes the cache
  // name the same as before.
  test::set_mtime(m_source, before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
  auto second = m_cache.local_copy(m_source);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_NE(test::read_all(*second), changed);

  // A touched source gets a new copy beside the old one.
  test::set_mtime(m_source, before.st_mtim.tv_sec + 60, 0);
  auto third = m_cache.local_copy(m_source);
  ASSERT_TRUE(third);
  EXPECT_NE(*third, *first);
  EXPECT_EQ(test::read_all(*third), changed);
  EXPECT_EQ(test::names_in(m_cache.folder()).size(), 2u);
}

TEST_F(FontCacheCopy, FailuresNameTheCauseAndLeaveNoFileBehind) {
  auto missing = m_cache.local_copy(m_root / "share/gone.ttf");
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(m_cache.folder())) << "a failed stat created the folder";

  // Reading the stamp of a folder or a pipe succeeds, so these fail in the copying step and carry
  // its prefix, unlike the missing file above.
  auto folder = m_cache.local_copy(m_root / "share");
  EXPECT_EQ(folder.error(), "复制到本机失败：Is a directory (os error 21)");
  std::string pipe = m_root / "share/pipe.ttf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(m_cache.local_copy(pipe).error(), "复制到本机失败：Invalid argument (os error 22)");
  EXPECT_TRUE(test::names_in(m_cache.folder()).empty());

  // A regular file in the place of a parent folder makes creating the cache folder fail, although
  // the source itself is fine.
  test::write_all(m_root / "blocked", "a file where the cache folder's parent should be");
  FontCache blocked(m_root / "blocked/字体缓存");
  EXPECT_EQ(blocked.local_copy(m_source).error(), "Not a directory (os error 20)");
}

TEST_F(FontCacheCopy, ConcurrentCopiesOfOneSourceLeaveOneCompleteCopy) {
  // Sized before the threads start, so each one writes its own element and nothing is reallocated.
  std::vector<std::string> answers(10);
  {
    // Leaving this block joins the threads, so the answers are complete when they are read below.
    std::vector<std::jthread> threads;
    for (auto& answer : answers)
      threads.emplace_back([&] { answer = m_cache.local_copy(m_source).value_or("failed"); });
  }
  for (const auto& answer : answers) EXPECT_EQ(answer, answers[0]);
  // Also catches the case where every thread answered "failed", which the comparison above would
  // accept.
  ASSERT_EQ(test::names_in(m_cache.folder()), std::vector{std::filesystem::path(answers[0]).filename().string()});
  EXPECT_EQ(test::read_all(answers[0]), test::read_all(m_source));
}

TEST_F(FontCacheCopy, ExistingCopyNeverCopiesOrCreatesTheFolder) {
  EXPECT_EQ(m_cache.existing_copy(m_source), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(m_cache.folder()));
  auto made = m_cache.local_copy(m_source);
  EXPECT_EQ(m_cache.existing_copy(m_source), *made);
  EXPECT_EQ(m_cache.existing_copy(m_root / "share/gone.ttf"), std::nullopt);
}

}  // namespace
}  // namespace glyphary
