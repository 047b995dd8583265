// The file methods against a real temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "method_rows.h"
#include "methods/file_methods.h"
#include "methods/file_reading.h"
#include "methods/file_writing.h"
#include "platform/folders.h"
#include "platform/utf8.h"
#include "temp_folder.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

// Binary mode stores the bytes as given, which matters for the cases with invalid UTF-8. The
// stream closes when the function returns, so the content is in place before a method under test
// looks at the file.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty one. Callers therefore
// compare with text that is not empty, or assert that something was read.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FileMethods, TemporaryNameReplacesTheLastExtension) {
  // Only a dot inside the last path component, and not at its start, begins an extension: "/a.b/c"
  // keeps its folder's dot, ".bashrc" is all name and gets the ending appended, and "x.tar.gz"
  // loses just ".gz". A trailing dot counts as an empty extension, so "b." does not end up with
  // two dots.
  const std::pair<std::string, std::string> cases[] = {
      {"/a/client.json", "/a/client.tmp~"}, {"/a/web.log", "/a/web.tmp~"},   {"/a/notes", "/a/notes.tmp~"},
      {"/a/.bashrc", "/a/.bashrc.tmp~"},    {"/a.b/c", "/a.b/c.tmp~"},       {"x.tar.gz", "x.tar.tmp~"},
      {"/a/b.", "/a/b.tmp~"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(temporary_name(path, ""), expected) << path;
  // The second argument lands between the name and the ending with a dot of its own; when it is
  // empty, as above, that dot is left out too.
  EXPECT_EQ(temporary_name("/a/client.json", "7-1"), "/a/client.7-1.tmp~");
}

TEST(FileMethods, Base64MatchesTheStandardAlphabet) {
  // Lengths of one, two and three bytes cover both kinds of padding and none. The bytes ff fe fd
  // split into the six-bit values 63, 63, 59 and 61, giving "//79", so the last letter of the
  // alphabet must be "/" and not the URL variant. The explicit size of 2 keeps the zero bytes from
  // ending the string.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe\xfd", "//79"}, {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& [bytes, expected] : cases)
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), expected);
}

TEST(FileMethods, Utf8CheckAndLossyPathText) {
  // The refused rows are, in order, an overlong form of "/", a surrogate, a code point past
  // U+10FFFF, a sequence cut short, and a lone continuation byte after eight plain characters. A
  // zero byte is valid UTF-8.
  const std::pair<std::string, bool> cases[] = {
      {"plain", true},       {"中文字体.ttf", true},       {std::string("a\0b", 3), true}, {"\xc0\xaf", false},
      {"\xed\xa0\x80", false}, {"\xf4\x90\x80\x80", false}, {"\xe4\xb8", false},           {"abcdefgh\x80", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_valid_utf8(bytes), valid) << bytes;
  // One bad byte becomes one U+FFFD. The literals are split because "\xffb" would be read as a
  // single, longer hex escape.
  EXPECT_EQ(lossy_utf8("a\xff" "b"), "a\xef\xbf\xbd" "b");
}

TEST(FileMethods, ReadTakesOnlyPlainNonNegativeIntegers) {
  TempFolder dir;
  write_file(dir / "f", "0123456789");
  const std::string path = dir / "f";
  struct Case {
    const char* name;
    Json a;
    std::string expected;
  };
  // Offset 2 and length 3 select "234", which is "MjM0" in Base64. A length that is not a
  // non-negative integer counts as 0, even 10.0, because JSON keeps it as a floating-point number;
  // an unusable offset counts as 0 likewise. In the last row offset plus length would wrap to 8 in
  // 64 bits, yet the one remaining byte must still arrive.
  const Case cases[] = {
      {"range", {{"path", path}, {"offset", 2}, {"length", 3}}, "MjM0"},
      {"rest when longer", {{"path", path}, {"offset", 8}, {"length", 1000}}, "ODk="},
      {"past the end", {{"path", path}, {"offset", 50}, {"length", 4}}, ""},
      {"fraction", {{"path", path}, {"offset", 0}, {"length", 10.0}}, ""},
      {"negative", {{"path", path}, {"length", -1}}, ""},
      {"text", {{"path", path}, {"length", "4"}}, ""},
      {"offset fraction reads from 0", {{"path", path}, {"offset", 2.5}, {"length", 2}}, "MDE="},
      {"huge length", {{"path", path}, {"offset", 9}, {"length", 18446744073709551615ull}}, "OQ=="},
  };
  for (const auto& c : cases) {
    Reply reply = run_row(file_methods(), "read", c.a);
    ASSERT_TRUE(reply) << c.name << ": " << reply.error();
    EXPECT_EQ(bytes_as_base64(*reply), c.expected) << c.name;
  }
  // length 0 still opens the file.
  EXPECT_EQ(run_row(file_methods(), "read", {{"path", dir / "missing"}}), fail("No such file or directory (os error 2)"));
  // A folder is an error here, while readText answers null for one.
  EXPECT_EQ(run_row(file_methods(), "read", {{"path", dir.path()}, {"length", 4}}), fail("Is a directory (os error 21)"));
  // This offset is 2^63, one more than a signed 64-bit file offset can hold. It is refused even
  // though no length is asked for, unlike offset 50 above, which is merely past the end and gives
  // no bytes.
  EXPECT_EQ(run_row(file_methods(), "read", {{"path", path}, {"offset", 9223372036854775808ull}}), fail("Invalid argument (os error 22)"));
}

TEST(FileMethods, ReadOfAFileWithoutSizeGrowsWithTheData) {
  // /proc files report size 0 but hold data.
  Reply status = run_row(file_methods(), "read", {{"path", "/proc/self/status"}, {"length", 1 << 20}});
  ASSERT_TRUE(status) << status.error();
  // The exact size varies from system to system; anything well above zero shows that the reported
  // size was not taken as the limit.
  EXPECT_GT(status->get_binary().size(), 100u);
}

// Paths that would make a method answer for another file, wait forever or read without end.
TEST(FileMethods, HostilePathsGetTheirExactAnswers) {
  TempFolder dir;
  // This is the file that a path cut at its zero byte would reach; its content is compared again
  // after the calls.
  write_file(dir / "a", "short name");
  // Nobody ever opens the pipe for writing, so a plain blocking open for reading would hang the
  // test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  write_file(dir / "file", "old");
  // The length of 3 is needed to get the zero byte into the string; built from the bare literal it
  // would stop at "a".
  const std::string nul = dir / std::string("a\0b", 3);
  struct Case {
    std::string m;
    Json a;
    Reply answer;
  };
  // Each method keeps its own way of saying no: read and writeText fail with the system's error
  // text, readText and stat answer null, list answers an empty array, and remove answers true
  // although it deleted nothing.
  const Case cases[] = {
      // A zero byte would cut the path to "a".
      {"writeText", {{"path", nul}, {"text", "x"}}, fail("Invalid argument (os error 22)")},
      {"read", {{"path", nul}, {"length", 4}}, fail("Invalid argument (os error 22)")},
      {"readText", {{"path", nul}}, Json()},
      {"stat", {{"path", nul}}, Json()},
      {"list", {{"dir", dir.path() + std::string("\0x", 2)}}, Json::array()},
      {"remove", {{"path", nul}}, Json(true)},
      // A named pipe would wait for a writer, a device would never end.
      {"read", {{"path", dir / "pipe"}, {"length", 4}}, fail("Invalid argument (os error 22)")},
      {"readText", {{"path", dir / "pipe"}}, Json()},
      {"read", {{"path", "/dev/zero"}, {"length", 300000}}, fail("Invalid argument (os error 22)")},
      {"readText", {{"path", "/dev/zero"}}, Json()},
      {"readText", {{"path", "/dev/null"}}, Json()},
      // A file in the way: one level up the folder "exists"; further up mkdir meets the file itself.
      {"writeText", {{"path", dir / "file/x"}, {"text", "x"}}, fail("File exists (os error 17)")},
      {"writeText", {{"path", dir / "file/sub/x"}, {"text", "x"}}, fail("Not a directory (os error 20)")},
      {"writeText", {{"path", dir / "file/sub/deeper/x"}, {"text", "x"}}, fail("Not a directory (os error 20)")},
  };
  for (const Case& c : cases) EXPECT_EQ(run_row(file_methods(), c.m, c.a), c.answer) << c.m << " " << c.a.dump();
  EXPECT_EQ(read_file(dir / "a"), "short name");
  EXPECT_EQ(read_file(dir / "file"), "old");
  // A set, because a directory is iterated in no fixed order. Equality also proves that the
  // refused writes left neither a new file nor a temporary one.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"a", "pipe", "file"}));
}

// A write killed between creating its temporary file and the rename leaves that file behind; the
// next write into that folder takes away those of writers that are gone, and nothing else.
TEST(FileMethods, TheNextWriteRemovesLeftoversOfWritersThatAreGone) {
  TempFolder dir;
  // A pid that is certainly gone: a child that has ended and been waited for.
  pid_t gone = fork();
  // _exit ends the child at once, without running the exit handlers or flushing the buffers it
  // copied from the test process.
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  // Until it is waited for, an ended child stays in the process table and its pid still counts as
  // existing.
  waitpid(gone, nullptr, 0);
  // The tag is three numbers joined by dashes, the first being the writer's pid; that is what
  // tells whether the writer still runs.
  const std::string dead = temporary_name(dir / "library.json", std::to_string(gone) + "-3-123456");
  // The parent of this test process is running, so a file under its pid may belong to a write in
  // progress and has to stay.
  const std::string live = temporary_name(dir / "library.json", std::to_string(getppid()) + "-0-1");
  // A leftover goes even when it belongs to another target than the one being written.
  const std::string other = temporary_name(dir / "notes.json", std::to_string(gone) + "-0-1");
  // It has the right ending and the dashes but no numbers, so it cannot be tied to a writer and
  // has to stay.
  const std::string odd = dir / "library.x-y-z.tmp~";
  for (const std::string& path : {dead, live, other, odd}) write_file(path, "partial");
  ASSERT_EQ(run_row(file_methods(), "writeText", {{"path", dir / "library.json"}, {"text", "whole"}}), Json(true));
  EXPECT_EQ(read_file(dir / "library.json"), "whole");
  for (const std::string& path : {dead, other}) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : {live, odd}) EXPECT_TRUE(fs::exists(path)) << path;
}

TEST(FileMethods, ReadTextGivesNullForWhatIsNotText) {
  TempFolder dir;
  // The first three bytes are a UTF-8 byte order mark, which must come back as part of the text.
  write_file(dir / "ok", "\xef\xbb\xbf{\"a\":1}");
  write_file(dir / "bad", "ab\xff");
  write_file(dir / "empty", "");
  EXPECT_EQ(run_row(file_methods(), "readText", {{"path", dir / "ok"}}), Json("\xef\xbb\xbf{\"a\":1}"));
  EXPECT_EQ(run_row(file_methods(), "readText", {{"path", dir / "empty"}}), Json(""));
  // Invalid UTF-8, a folder, a missing file and an empty path all give null, whereas the empty
  // file above gives an empty text; a caller can tell the two apart.
  for (const std::string& path : {dir / "bad", dir.path(), dir / "missing", std::string()})
    EXPECT_EQ(run_row(file_methods(), "readText", {{"path", path}}), Json()) << path;
}

TEST(FileMethods, WriteTextCreatesFoldersAndLeavesNoTemporaryFile) {
  TempFolder dir;
  const std::string target = dir / "a/b/client.json";
  // Neither a nor a/b exists yet, so the first write has to make both levels; the second one
  // replaces an existing file.
  ASSERT_EQ(run_row(file_methods(), "writeText", {{"path", target}, {"text", "one"}}), Json(true));
  ASSERT_EQ(run_row(file_methods(), "writeText", {{"path", target}, {"text", "two"}}), Json(true));
  EXPECT_EQ(read_file(target), "two");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "a/b")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"client.json"});
}

TEST(FileMethods, WriteTextFailuresKeepTheOldFile) {
  TempFolder dir;
  write_file(dir / "file", "old");
  fs::create_directory(dir / "folder");
  EXPECT_EQ(run_row(file_methods(), "writeText", {{"path", ""}, {"text", "x"}}), fail("No such file or directory (os error 2)"));
  // A folder cannot be replaced by a file. The listing below shows that this failure leaves no
  // temporary file beside it.
  EXPECT_EQ(run_row(file_methods(), "writeText", {{"path", dir / "folder"}, {"text", "x"}}), fail("Is a directory (os error 21)"));
  EXPECT_EQ(read_file(dir / "file"), "old");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"file", "folder"}));
}

TEST(FileMethods, OverlappingWritesLeaveOneCompleteText) {
  TempFolder dir;
  // a.json and a.txt would share one temporary name under the plain naming rule.
  const std::string targets[] = {dir / "a.json", dir / "a.txt"};
  // Writers with even numbers share a.json and those with odd numbers a.txt, so eight threads
  // compete for each file, 40 times each.
  constexpr int kWriters = 16, kRounds = 40;
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w) {
    // The writer's number is captured by value because the loop changes it while the threads run;
    // the rest may be captured by reference because the threads are joined before those variables
    // go.
    writers.emplace_back([&, w] {
      for (int r = 0; r < kRounds; ++r) {
        // Texts of different lengths, so a mix or a truncation shows.
        std::string text(1000 + w * 997 + r, static_cast<char>('a' + w));
        // Failures are only counted here and checked once all threads have ended.
        if (run_row(file_methods(), "writeText", {{"path", targets[w % 2]}, {"text", text}}) != Json(true)) ++failures;
      }
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(failures, 0);
  for (int k = 0; k < 2; ++k) {
    std::string text = read_file(targets[k]);
    ASSERT_FALSE(text.empty());
    // Each text repeats its writer's letter, so the first character tells which writer won.
    const int w = text[0] - 'a';
    EXPECT_EQ(w % 2, k);
    EXPECT_EQ(text, std::string(text.size(), text[0]));
    // Together the two bounds pin the length to that writer's own texts: for writer 3 it is 3991
    // to 4030. Writers are 997 apart and rounds add at most 39, so these ranges never overlap.
    EXPECT_GE(text.size(), 1000u + w * 997);
    EXPECT_LT(text.size(), 1000u + w * 997 + kRounds);
  }
  int entries = 0;
  // Only the two targets may remain; a third entry would be a temporary file left behind.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST(FileMethods, ListAndStatFollowLinksAndSkipBrokenOnes) {
  TempFolder dir;
  write_file(dir / "f", "abc");
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "sub", dir / "link-to-sub");
  fs::create_symlink(dir / "gone", dir / "broken");
  // The byte ff is never valid in UTF-8, so this name can only be listed in its replaced form.
  write_file(dir / "bad\xff.ttf", "x");
  // Access and modification time are both set to 1.5 seconds after the epoch, so that whole
  // seconds and milliseconds give different answers.
  struct timespec times[2] = {{1, 500000000}, {1, 500000000}};
  utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0);

  Reply listed = run_row(file_methods(), "list", {{"dir", dir.path() + "/"}});
  ASSERT_TRUE(listed);
  std::map<std::string, Json> rows;
  for (const Json& row : *listed) rows[row[0]] = row;
  // Five entries were made and the link to nothing is left out.
  EXPECT_EQ(rows.size(), 4u);
  // A row holds the name, whether it is a folder, the size and the modification time in whole
  // seconds, 1.5 being cut to 1.
  EXPECT_EQ(rows["f"], Json::array({"f", false, 3, 1}));
  EXPECT_EQ(rows["link-to-sub"][1], true);
  EXPECT_FALSE(rows.contains("broken"));
  EXPECT_TRUE(rows.contains("bad\xef\xbf\xbd.ttf"));

  Reply f = run_row(file_methods(), "stat", {{"path", dir / "f"}});
  ASSERT_TRUE(f);
  // The expected id is built from the test's own stat call: device and inode number joined by a
  // colon.
  struct stat own;
  ASSERT_EQ(::stat((dir / "f").c_str(), &own), 0);
  EXPECT_EQ(*f, Json({{"dir", false}, {"size", 3}, {"mtime", 1}, {"mtimeMs", 1500.0},
                      {"id", std::to_string(own.st_dev) + ":" + std::to_string(own.st_ino)}}));
  // A link names the folder it leads to; two folders never share a name.
  Reply sub = run_row(file_methods(), "stat", {{"path", dir / "sub"}});
  Reply link = run_row(file_methods(), "stat", {{"path", dir / "link-to-sub"}});
  Reply top = run_row(file_methods(), "stat", {{"path", dir.path()}});
  ASSERT_TRUE(sub && link && top);
  EXPECT_EQ((*link)["id"], (*sub)["id"]);
  EXPECT_NE((*top)["id"], (*sub)["id"]);
  // A link whose target is gone is answered like a missing path, in line with its absence from the
  // listing.
  EXPECT_EQ(run_row(file_methods(), "stat", {{"path", dir / "broken"}}), Json());
  for (const Json& a : {Json{{"dir", dir / "f"}}, Json{{"dir", dir / "missing"}}, Json{{"dir", ""}}, Json(nullptr)})
    EXPECT_EQ(run_row(file_methods(), "list", a), Json::array()) << a;
}

TEST(FileMethods, TimesBefore1970CountAsZero) {
  TempFolder dir;
  write_file(dir / "old", "");
  // A hundred seconds before the epoch; both forms of the time must stop at zero instead of
  // turning negative.
  struct timespec times[2] = {{-100, 0}, {-100, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "old").c_str(), times, 0), 0);
  Reply stat = run_row(file_methods(), "stat", {{"path", dir / "old"}});
  EXPECT_EQ((*stat)["mtime"], 0);
  EXPECT_EQ((*stat)["mtimeMs"], 0.0);
}

TEST(FileMethods, RemoveDeletesFilesOnlyAndAlwaysAnswersTrue) {
  TempFolder dir;
  write_file(dir / "f", "x");
  fs::create_directory(dir / "d");
  // The folder is not deleted, yet the answer is true as for the missing file and the empty path,
  // so the answer alone does not say that something was removed.
  for (const std::string& path : {dir / "f", dir / "d", dir / "missing", std::string()})
    EXPECT_EQ(run_row(file_methods(), "remove", {{"path", path}}), Json(true));
  EXPECT_FALSE(fs::exists(dir / "f"));
  EXPECT_TRUE(fs::is_directory(dir / "d"));
  // There is no file method of this name, and the refusal repeats the name asked for.
  EXPECT_EQ(run_row(file_methods(), "rename", Json::object()), fail("不支持的操作：rename"));
}

}  // namespace
}  // namespace glyphary
