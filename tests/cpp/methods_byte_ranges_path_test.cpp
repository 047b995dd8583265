// The bytes path answers exactly what `read` with {path, ranges} answers: the same bytes, or the
// same refusal in the same words, for every case of the table within its limit of 1 MiB asked.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "method_rows.h"
#include "methods/byte_ranges_path.h"
#include "methods/byte_ranges_service.h"
#include "methods/file_methods.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

// The parts of a 200 answer's body, as byte values; or the body's text for a refusal.
Json decoded(const BytesAnswer& answer) {
  if (answer.status != 200) return Json(answer.body);
  const auto* b = reinterpret_cast<const unsigned char*>(answer.body.data());
  auto u32 = [b](std::size_t at) { return std::uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; };
  const std::size_t count = u32(0);
  std::size_t at = 4 + 4 * count;
  Json parts = Json::array();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = u32(4 + 4 * i);
    parts.push_back(Json::binary(Json::binary_t::container_type(b + at, b + at + length)));
    at += length;
  }
  EXPECT_EQ(at, answer.body.size());
  return parts;
}

// `read`'s answer in the same form: the parts, or the error text.
Json read_answer(const Json& args) {
  Reply reply = run_row(file_methods(), "read", args);
  return reply ? *reply : Json(reply.error());
}

std::string many_ranges(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += (i ? ",0-1" : "0-1");
  return text;
}

Json many_pairs(std::size_t count) {
  Json list = Json::array();
  for (std::size_t i = 0; i < count; ++i) list.push_back({0, 1});
  return list;
}

TEST(BytesPath, AnswersWhatReadAnswersInTheSameWords) {
  std::string pattern = (fs::temp_directory_path() / "glyphary-bytes-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  const std::string file = dir + "/a b%.ttf";
  std::ofstream(file, std::ios::binary) << "0123456789";
  const std::string pipe = dir + "/pipe.ttf";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Sparse: two ranges of it would take more than one answer may carry.
  const std::string sparse = dir + "/sparse.ttf";
  { std::ofstream(sparse, std::ios::binary); }
  ASSERT_EQ(truncate(sparse.c_str(), std::int64_t(100) << 20), 0);
  const std::string escaped = dir + "/a%20b%25.ttf";

  struct Case {
    const char* name;
    std::string query;
    Json read_args;
  };
  const Case cases[] = {
      {"ranges", "p=" + escaped + "&r=2-3,8-1000,50-4,0-0,9-1047555",
       {{"path", file}, {"ranges", {{2, 3}, {8, 1000}, {50, 4}, {0, 0}, {9, 1047555}}}}},
      {"no ranges", "p=" + escaped + "&r=", {{"path", file}, {"ranges", Json::array()}}},
      {"no path", "r=0-4", {{"path", ""}, {"ranges", {{0, 4}}}}},
      {"missing file", "p=" + dir + "/gone.ttf&r=0-4", {{"path", dir + "/gone.ttf"}, {"ranges", {{0, 4}}}}},
      {"folder", "p=" + dir + "&r=0-4", {{"path", dir}, {"ranges", {{0, 4}}}}},
      {"pipe", "p=" + pipe + "&r=0-4", {{"path", pipe}, {"ranges", {{0, 4}}}}},
      {"zero byte in the path", "p=" + escaped + "%00x&r=0-4", {{"path", file + std::string(1, '\0') + "x"}, {"ranges", {{0, 4}}}}},
      {"not a count", "p=" + escaped + "&r=0-x", {{"path", file}, {"ranges", {{0, "x"}}}}},
      {"negative", "p=" + escaped + "&r=-1-4", {{"path", file}, {"ranges", {{-1, 4}}}}},
      {"past 64 bits", "p=" + escaped + "&r=0-18446744073709551616", {{"path", file}, {"ranges", {{0, 18446744073709551616.0}}}}},
      {"no length", "p=" + escaped + "&r=4", {{"path", file}, {"ranges", {{4}}}}},
      {"most ranges", "p=" + escaped + "&r=" + many_ranges(4096), {{"path", file}, {"ranges", many_pairs(4096)}}},
      {"too many ranges", "p=" + escaped + "&r=" + many_ranges(4097), {{"path", file}, {"ranges", many_pairs(4097)}}},
      {"1 MiB in all", "p=" + sparse + "&r=0-524288,4096-524288",
       {{"path", sparse}, {"ranges", {{0, 524288}, {4096, 524288}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decoded(answer_byte_ranges(c.query)), read_answer(c.read_args));
  }
  // Asked for in all, not as read: a length past the end of a small file counts in full, so no
  // query makes the path hold more than its limit. `read` takes such reads.
  const std::string too_much[] = {
      "p=" + sparse + "&r=0-524288,4096-524289",
      "p=" + escaped + "&r=9-18446744073709551615",
      "p=" + sparse + "&r=0-18446744073709551615,0-18446744073709551615",
      "p=" + sparse + "&r=0-104857600,0-104857600",
      "p=" + dir + "/gone.ttf&r=0-1048577",
  };
  for (const std::string& query : too_much) {
    SCOPED_TRACE(query);
    BytesAnswer answer = answer_byte_ranges(query);
    EXPECT_EQ(answer.status, kBytesRefused);
    EXPECT_EQ(answer.body, "要读取的内容太大（一次最多 1 MB），已拒绝。");
  }
  // A broken escape names no path at all, and a query names one file with one list of ranges.
  const std::string invalid[] = {"p=%G0&r=0-1", "p=" + escaped + "&r=0-1&p=" + escaped + "&r=0-1",
                                 "p=" + escaped + "&r=0-1&r=2-1"};
  for (const std::string& query : invalid) {
    SCOPED_TRACE(query);
    EXPECT_EQ(answer_byte_ranges(query).status, kBytesRefused);
    EXPECT_EQ(decoded(answer_byte_ranges(query)), Json("Invalid argument (os error 22)"));
  }
  fs::remove_all(dir);
}

TEST(BytesPath, TheServiceAnswersOffTheCallersThread) {
  ByteRangesService service(2);
  std::promise<BytesAnswer> answered;
  const auto caller = std::this_thread::get_id();
  std::thread::id answered_on;
  service.answer("r=0-1", [&](BytesAnswer answer) {
    answered_on = std::this_thread::get_id();
    answered.set_value(std::move(answer));
  });
  BytesAnswer answer = answered.get_future().get();
  EXPECT_NE(answered_on, caller);
  EXPECT_EQ(answer.status, kBytesRefused);
  EXPECT_EQ(answer.body, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace glyphary
