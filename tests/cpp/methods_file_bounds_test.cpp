// Hostile files and paths meet a bound before any work: `read` shares one budget of bytes in flight
// over the whole process, `readText` refuses a huge file before reading it, `allowDir` refuses a
// path the system would read shorter. Each is refused in words a person can read, nothing is
// written, and the next call works.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "method_rows.h"
#include "methods/file_methods.h"
#include "methods/read_budget.h"
#include "native/asset_scope.h"
#include "native/bytes_reply.h"
#include "native/dispatcher.h"
#include "native/runtime.h"
#include "temp_folder.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
const std::string kTooMuch = "要读取的内容太大（一次最多 128 MB），已拒绝。";
const std::string kTextTooLarge = "文件太大（超过 64 MB），不能读取。";

class BoundsDir : public test::TempFolder {
 public:
  // A file of `size` bytes that takes no disk: all holes, all readable.
  std::string sparse(const std::string& name, std::uint64_t size) const {
    const std::string path = *this / name;
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    return path;
  }

  std::set<std::string> names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(path())) names.insert(entry.path().lexically_relative(path()));
    return names;
  }
};

Json files_of(std::initializer_list<std::pair<std::string, Json>> files) {
  Json list = Json::array();
  for (const auto& [path, ranges] : files) list.push_back({{"path", path}, {"ranges", ranges}});
  return Json{{"files", list}};
}

TEST(FileBounds, HostileFilesAreRefusedBeforeTheyAreRead) {
  BoundsDir dir;
  std::ofstream(dir / "small.txt") << "思源黑体\n";
  // A "font" whose table directory would give one table the whole of 768 MiB.
  const std::string huge_font = dir.sparse("huge.ttf", 768 * kMiB);
  const std::string text_64g = dir.sparse("list-64g.txt", std::uint64_t(64) << 30);
  const std::string text_over = dir.sparse("list-over.txt", 64 * kMiB + 1);
  const std::set<std::string> before = dir.names();

  struct Case {
    const char* name;
    std::string m;
    Json a;
    std::string error;
  };
  const Case cases[] = {
      {"one range past the budget", "read", {{"path", huge_font}, {"offset", 0}, {"length", 768 * kMiB}}, kTooMuch},
      {"ranges of one file past the budget in all", "read",
       {{"path", huge_font}, {"ranges", Json::array({{0, 200 * kMiB}, {200 * kMiB, 200 * kMiB}})}}, kTooMuch},
      {"several files past the budget in all", "read",
       files_of({{huge_font, Json::array({{0, 100 * kMiB}})}, {huge_font, Json::array({{0, 100 * kMiB}})},
                 {huge_font, Json::array({{0, 100 * kMiB}})}}),
       kTooMuch},
      {"a 64 GB text list", "readText", {{"path", text_64g}}, kTextTooLarge},
      {"one byte over 64 MiB", "readText", {{"path", text_over}}, kTextTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_row(file_methods(), c.m, c.a), fail(c.error));
    EXPECT_EQ(file_read_budget().in_use(), 0u) << "a refused call holds nothing";
    EXPECT_EQ(dir.names(), before) << "nothing written";
    // The next calls are served as if nothing happened.
    EXPECT_EQ(run_row(file_methods(), "readText", {{"path", dir / "small.txt"}}), Json("思源黑体\n"));
    Reply tail = run_row(file_methods(), "read", {{"path", huge_font}, {"offset", 768 * kMiB - 2}, {"length", 100 * kMiB}});
    ASSERT_TRUE(tail) << tail.error();
    EXPECT_EQ(bytes_as_base64(*tail), "AAA=");
  }

  // At the bounds themselves the file is read: a range of the whole budget, a text of 64 MiB.
  Reply whole = run_row(file_methods(), "read", {{"path", huge_font}, {"length", kFileReadBudget}});
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->get_binary().size(), kFileReadBudget);
  whole = Json();
  Reply text = run_row(file_methods(), "readText", {{"path", dir.sparse("list-64m.txt", 64 * kMiB)}});
  ASSERT_TRUE(text && text->is_string());
  EXPECT_EQ(text->get_ref<const std::string&>().size(), 64 * kMiB);
}

// The budget is the process's, not a call's: a read waits while others hold it, and goes on once
// they are done.
TEST(FileBounds, ReadsWaitForRoomInTheProcessBudget) {
  BoundsDir dir;
  const std::string font = dir.sparse("font.ttf", 8 * kMiB);
  std::optional<ReadBudget::Lease> others = file_read_budget().take(kFileReadBudget - kMiB);
  ASSERT_TRUE(others);
  auto reading = std::async(std::launch::async, [&] {
    return run_row(file_methods(), "read", {{"path", font}, {"ranges", Json::array({{0, 4 * kMiB}})}});
  });
  EXPECT_EQ(reading.wait_for(300ms), std::future_status::timeout) << "read past the budget while others held it";
  others.reset();
  Reply reply = reading.get();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)[0].get_binary().size(), 4 * kMiB);
  EXPECT_EQ(file_read_budget().in_use(), 0u);
}

// An answer's bytes are encoded and sent after the method returns: through the dispatcher they
// stay counted until the answer has gone, so answers waiting to be sent cannot pile up.
TEST(FileBounds, AnAnswerKeepsItsShareUntilItHasBeenSent) {
  BoundsDir dir;
  const std::string font = dir.sparse("font.ttf", 8 * kMiB);
  Runtime runtime(2);
  Dispatcher dispatcher(runtime, MethodTable(file_methods()));
  std::promise<std::pair<std::uint64_t, std::size_t>> answered;
  dispatcher.native("read", {{"path", font}, {"ranges", Json::array({{0, 3 * kMiB}})}}, [&](Reply reply) {
    answered.set_value({file_read_budget().in_use(), reply ? (*reply)[0].get_binary().size() : 0});
  });
  auto [held, size] = answered.get_future().get();
  EXPECT_EQ(size, 3 * kMiB);
  EXPECT_GE(held, 3 * kMiB) << "the share went before the answer";
  for (int i = 0; i < 100 && file_read_budget().in_use() != 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(file_read_budget().in_use(), 0u);
}

TEST(FileBounds, BudgetServesInOrderAndRefusesWhatCouldNeverFit) {
  ReadBudget budget(100);
  EXPECT_FALSE(budget.take(101)) << "a share larger than the budget would wait for ever";
  auto first = budget.take(60);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->grow(41));
  EXPECT_TRUE(first->grow(10));
  auto large = std::async(std::launch::async, [&] { return budget.take(80).has_value(); });
  ASSERT_EQ(large.wait_for(100ms), std::future_status::timeout);
  // A small share asked for later does not pass the waiting large one.
  auto small = std::async(std::launch::async, [&] { return budget.take(10).has_value(); });
  EXPECT_EQ(small.wait_for(100ms), std::future_status::timeout);
  first.reset();
  EXPECT_TRUE(large.get());
  EXPECT_TRUE(small.get());
  EXPECT_EQ(budget.in_use(), 0u);
}

TEST(FileBounds, AllowDirRefusesAPathWithAZeroByte) {
  BoundsDir dir;
  fs::create_directories(dir / "fonts");
  std::ofstream(dir / "fonts/a.ttf") << "font";
  AssetScope scope;
  // The system would read only up to the zero byte: a grant of the whole of "/".
  EXPECT_EQ(scope.allow(std::string("/\0", 2) + dir.path() + "/fonts"),
            std::unexpected(std::string("路径无效，无法加入允许访问的范围")));
  EXPECT_FALSE(scope.permits("/etc/hostname"));
  EXPECT_FALSE(scope.permits(dir / "fonts/a.ttf"));
  // A zero byte in a served path names no file either.
  ASSERT_TRUE(scope.allow(dir / "fonts"));
  EXPECT_TRUE(scope.permits(dir / "fonts/a.ttf"));
  EXPECT_FALSE(scope.permits(dir / std::string("fonts/a.ttf\0x", 13)));
  EXPECT_EQ(scope.open(dir / std::string("fonts/a.ttf\0x", 13)), std::unexpected(Refusal::Forbidden));
}

}  // namespace
}  // namespace glyphary
