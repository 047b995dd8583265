// `read` with several ranges of one file in one call, against a real temporary folder.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "method_rows.h"
#include "methods/file_methods.h"
#include "methods/file_reading.h"
#include "temp_folder.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

// Calls `read` by name through `run_row` on files in a `TempFolder`, and compares the replies with
// base64 text or with the exact error. A range is a pair of offset and length; a list of ranges is
// answered by a list with one binary part per range, in the order asked. The first three tests
// send ranges of one file under `ranges`, the last two mostly several files under `files`, whose
// parts come back as one flat list. Each test makes its own folder, so they share no files.
Json ranges_of(const std::string& path, Json ranges) { return Json{{"path", path}, {"ranges", std::move(ranges)}}; }

TEST(FileRanges, EachRangeAnswersAsTheSingleFormWould) {
  TempFolder dir;
  const std::string path = dir / "f";
  std::ofstream(path, std::ios::binary) << "0123456789";
  // The file holds 10 bytes, so {8, 1000} is cut to "89" and {50, 4}, past the end, gives an empty
  // part, not an error. In {9, 18446744073709551615} offset plus length would overflow 64 bits,
  // yet the answer must be the one byte "9". The repeated {2, 3} is answered twice.
  const Json ranges = Json::array({{2, 3}, {8, 1000}, {50, 4}, {0, 0}, {9, 18446744073709551615ull}, {2, 3}});
  Reply reply = run_row(file_methods(), "read", ranges_of(path, ranges));
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_TRUE(reply->is_array());
  EXPECT_EQ(bytes_as_base64(*reply), Json::array({"MjM0", "ODk=", "", "", "OQ==", "MjM0"}));
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    Reply single = run_row(file_methods(), "read", {{"path", path}, {"offset", ranges[i][0]}, {"length", ranges[i][1]}});
    ASSERT_TRUE(single && single->is_binary());
    EXPECT_EQ((*reply)[i], *single) << i;
  }
  EXPECT_EQ(run_row(file_methods(), "read", ranges_of(path, Json::array())), Json::array());
  // A null list is no list: the single form answers.
  EXPECT_EQ(bytes_as_base64(*run_row(file_methods(), "read", {{"path", path}, {"offset", 1}, {"length", 2}, {"ranges", nullptr}})), "MTI=");
}

TEST(FileRanges, RefusesWhatItCannotTakeInTheSystemsWords) {
  TempFolder dir;
  const std::string path = dir / "f";
  std::ofstream(path, std::ios::binary) << "0123456789";
  const std::string invalid = "Invalid argument (os error 22)";
  // One bad pair refuses the whole call, even after good ones. 10.0 is refused although it is
  // whole, because JSON holds it as a floating-point number. 9223372036854775808 is 2^63, one more
  // than a signed 64-bit file position can hold.
  const std::pair<const char*, Json> malformed[] = {
      {"not a list", "0,4"},
      {"an object", {{"offset", 0}, {"length", 4}}},
      {"a pair of one", Json::array({Json::array({1})})},
      {"a pair of three", Json::array({Json::array({1, 2, 3})})},
      {"an object element", Json::array({{{"offset", 1}, {"length", 2}}})},
      {"a negative offset", Json::array({Json::array({-1, 2})})},
      {"a fraction", Json::array({Json::array({0, 10.0})})},
      {"a text count", Json::array({Json::array({0, "4"})})},
      {"a bad pair after good ones", Json::array({Json::array({0, 1}), Json::array({0, nullptr})})},
      {"an offset beyond any position", Json::array({Json::array({9223372036854775808ull, 1})})},
  };
  for (const auto& [name, ranges] : malformed) EXPECT_EQ(run_row(file_methods(), "read", ranges_of(path, ranges)), fail(invalid)) << name;

  Json many = Json::array();
  // `<=` makes the list one pair longer than `kMaxRanges`; erasing one pair below brings it
  // exactly to the limit, which is accepted.
  for (std::size_t i = 0; i <= kMaxRanges; ++i) many.push_back(Json::array({0, 1}));
  EXPECT_EQ(run_row(file_methods(), "read", ranges_of(path, many)), fail("Argument list too long (os error 7)"));
  many.erase(many.begin());
  EXPECT_EQ(run_row(file_methods(), "read", ranges_of(path, many))->size(), kMaxRanges);

  EXPECT_EQ(run_row(file_methods(), "read", ranges_of(dir / "missing", Json::array({Json::array({0, 1})}))),
            fail("No such file or directory (os error 2)"));
  // The path is needed even when the list is empty and there is nothing to read: leaving it out
  // gives the same error as a missing file.
  EXPECT_EQ(run_row(file_methods(), "read", {{"ranges", Json::array()}}), fail("No such file or directory (os error 2)"));
}

TEST(FileRanges, AHugeCountIsRefusedBeforeAnythingIsRead) {
  TempFolder dir;
  const std::string path = dir / "sparse";
  {
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);  // 3 GiB of holes: no disk, all readable
    ::close(fd);
  }
  const std::string refused = "要读取的内容太大（一次最多 128 MB），已拒绝。";
  const std::uint64_t mb600 = std::uint64_t(600) << 20;
  EXPECT_EQ(run_row(file_methods(), "read", ranges_of(path, Json::array({Json::array({0, std::uint64_t(2) << 30})}))), fail(refused));
  // Both ranges lie wholly inside the 3 GiB file, the second ending at 1200 MiB, so cutting them
  // at the end of the file cannot bring them under the limit.
  EXPECT_EQ(run_row(file_methods(), "read", ranges_of(path, Json::array({Json::array({0, mb600}), Json::array({mb600, mb600})}))),
            fail(refused));
  EXPECT_EQ(run_row(file_methods(), "read", {{"path", path}, {"length", std::uint64_t(2) << 30}}), fail(refused));
  // What lies past the end counts for nothing: the last 4 bytes, asked for with a huge count.
  Reply tail = run_row(file_methods(), "read", ranges_of(path, Json::array({Json::array({(std::uint64_t(3) << 30) - 4, mb600 * 4})})));
  ASSERT_TRUE(tail) << tail.error();
  // Four zero bytes, as holes read as zeros. The length asked for is 2400 MiB, but only the 4
  // bytes left in the file are counted against the limit.
  EXPECT_EQ(bytes_as_base64(*tail), Json::array({"AAAAAA=="}));
}

Json files_of(Json files) { return Json{{"files", std::move(files)}}; }
// The same shape as `ranges_of` gives, so an element of `files` can also be sent alone as the
// arguments of the one-file form.
Json file_of(const std::string& path, Json ranges) { return Json{{"path", path}, {"ranges", std::move(ranges)}}; }

TEST(FileRanges, SeveralFilesAnswerTheirRangesFileAfterFile) {
  TempFolder dir;
  std::ofstream(dir / "a", std::ios::binary) << "0123456789";
  std::ofstream(dir / "b", std::ios::binary) << "abcdef";
  std::ofstream(dir / "empty", std::ios::binary) << "";
  // The flat answer does not mark where a file ends, so a caller must count the ranges it asked of
  // each: 2 + 3 + 1 + 0 + 1 = 7 parts here. A range of the empty file still takes an empty part,
  // while an empty list of ranges takes none. Naming "a" three times does not merge its entries.
  const Json files = Json::array({
      file_of(dir / "a", Json::array({{2, 3}, {8, 1000}})),
      file_of(dir / "b", Json::array({{0, 2}, {50, 4}, {5, 1}})),
      file_of(dir / "empty", Json::array({{0, 4}})),
      file_of(dir / "a", Json::array()),
      file_of(dir / "a", Json::array({{0, 1}})),
  });
  Reply reply = run_row(file_methods(), "read", files_of(files));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(bytes_as_base64(*reply), Json::array({"MjM0", "ODk=", "YWI=", "", "Zg==", "", "MA=="}));
  // Every part is what the one-file form answers for that file.
  std::size_t at = 0;
  for (const Json& file : files) {
    Reply alone = run_row(file_methods(), "read", file);
    ASSERT_TRUE(alone) << alone.error();
    for (const Json& part : *alone) EXPECT_EQ((*reply)[at++], part) << file.dump();
  }
  // Reaching the end shows that the joined answer has no parts beyond those the separate calls
  // gave.
  EXPECT_EQ(at, reply->size());
  EXPECT_EQ(run_row(file_methods(), "read", files_of(Json::array())), Json::array());
  // `files` goes before `ranges` and the single range; a null list is no list.
  EXPECT_EQ(bytes_as_base64(*run_row(file_methods(), "read", {{"files", Json::array({file_of(dir / "b", Json::array({{1, 1}}))})},
                                                     {"path", dir / "a"}, {"ranges", Json::array({{0, 1}})}})),
            Json::array({"Yg=="}));
  EXPECT_EQ(bytes_as_base64(*run_row(file_methods(), "read", {{"files", nullptr}, {"path", dir / "a"}, {"offset", 1}, {"length", 2}})), "MTI=");
}

TEST(FileRanges, SeveralFilesAreCheckedWholeBeforeAnythingIsRead) {
  TempFolder dir;
  const std::string a = dir / "a";
  std::ofstream(a, std::ios::binary) << "0123456789";
  const std::string sparse = dir / "sparse";
  {
    int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0);
    ::close(fd);
  }
  const std::uint64_t mb600 = std::uint64_t(600) << 20;
  // Valid alone; placed before a bad entry, it shows that the call fails as a whole and gives no
  // partial answer.
  const Json good = file_of(a, Json::array({{0, 1}}));
  Json too_many_files = Json::array();
  // One file over `kMaxFiles`, each with no ranges, so that only the number of files can be the
  // reason for the refusal.
  for (std::size_t i = 0; i <= kMaxFiles; ++i) too_many_files.push_back(file_of(a, Json::array()));
  Json too_many_ranges = Json::array();
  // The limit on ranges counts over all files. Each of the four stays at a quarter of
  // `kMaxRanges`, and `good` adds one more: with a limit of 4096 that is 4 × 1024 + 1 = 4097.
  for (std::size_t i = 0; i < 4; ++i) {
    Json ranges = Json::array();
    for (std::size_t j = 0; j < kMaxRanges / 4; ++j) ranges.push_back(Json::array({0, 1}));
    too_many_ranges.push_back(file_of(a, std::move(ranges)));
  }
  too_many_ranges.push_back(good);
  const std::string invalid = "Invalid argument (os error 22)";
  const std::string too_long = "Argument list too long (os error 7)";
  const std::string missing = "No such file or directory (os error 2)";
  const std::string refused = "要读取的内容太大（一次最多 128 MB），已拒绝。";
  // Inside `files` each entry must bring its own `ranges` list, though the one-file form can do
  // with `offset` and `length`. Joining an empty name to `dir` gives the folder itself, which
  // cannot be read as a file.
  const std::tuple<const char*, Json, std::string> cases[] = {
      {"not a list", "a", invalid},
      {"an object", good, invalid},
      {"a text element", Json::array({good, a}), invalid},
      {"a bad pair in the last file", Json::array({good, file_of(a, Json::array({{0, 10.0}}))}), invalid},
      {"ranges that are no list", Json::array({good, Json{{"path", a}, {"ranges", "0,1"}}}), invalid},
      {"no ranges", Json::array({good, Json{{"path", a}}}), invalid},
      {"too many files", too_many_files, too_long},
      {"too many ranges in all", too_many_ranges, too_long},
      {"a missing file after a good one", Json::array({good, file_of(dir / "missing", Json::array({{0, 1}}))}), missing},
      {"no path", Json::array({Json{{"ranges", Json::array({{0, 1}})}}}), missing},
      {"a folder", Json::array({file_of(dir / "", Json::array({{0, 1}}))}), "Is a directory (os error 21)"},
      {"too many bytes over two files", Json::array({file_of(sparse, Json::array({{0, mb600}})), file_of(sparse, Json::array({{mb600, mb600}}))}),
       refused},
  };
  for (const auto& [name, files, error] : cases) EXPECT_EQ(run_row(file_methods(), "read", files_of(files)), fail(error)) << name;
  too_many_files.erase(too_many_files.begin());
  // Exactly `kMaxFiles` entries are accepted, and the answer is empty because none of them asks
  // for a range.
  EXPECT_EQ(run_row(file_methods(), "read", files_of(too_many_files)), Json::array());
}

}  // namespace
}  // namespace glyphary
