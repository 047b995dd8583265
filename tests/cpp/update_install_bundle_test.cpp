// The file work of installing an update: finding the new bundle in the unpacked archive, finding
// the running bundle from the executable's path, checking the archive, and swapping the bundles.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "update/app_bundle_search.h"
#include "update/bundle_executable.h"
#include "update/bundle_swap.h"
#include "update/package_archive.h"
#include "update/running_bundle.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

// Owns one temporary folder: made in the constructor, removed with its contents in the destructor.
// A loop that declares a Scratch in its body therefore starts each case from an empty tree, and
// nothing from one case can satisfy the next.
class Scratch {
 public:
  explicit Scratch(const std::string& parent = fs::temp_directory_path().string()) {
    // mkdtemp overwrites the six X's in place with a unique suffix, so the pattern must be a
    // writable string and not a literal.
    std::string pattern = parent + "/glyphary-install-XXXXXX";
    m_root = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    // The error_code overload keeps a failed removal from throwing, which inside a destructor
    // would end the test program.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  // With two owners of one path, the first to go would delete the folder while the other still
  // used it.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const fs::path& root() const { return m_root; }

 private:
  fs::path m_root;
};

// Creates the parent folders as well, so a test can name a deep path such as
// Contents/MacOS/glyphary without preparing the tree.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a missing executable shows up as a
// failed comparison with "old" or "new" and not as an exception.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A bundle with one executable whose content tells the versions apart.
void make_bundle(const fs::path& bundle, const std::string& version) {
  write_file(bundle / "Contents/MacOS/glyphary", version);
}

struct SearchCase {
  const char* label;
  std::vector<const char*> folders;  // made below the unpacked folder
  const char* name;
  // nullopt means the search must find nothing.
  std::optional<const char*> found;  // relative to the unpacked folder
};

TEST(FindAppBundle, SearchesTwoLevelsAndNeverEntersAnotherBundle) {
  const std::vector<SearchCase> cases = {
      {"at the top", {"Glyphary.app/Contents"}, "Glyphary.app", "Glyphary.app"},
      {"one folder down", {"Glyphary 2.0/Glyphary.app"}, "Glyphary.app", "Glyphary 2.0/Glyphary.app"},
      {"two folders down", {"a/b/Glyphary.app"}, "Glyphary.app", "a/b/Glyphary.app"},
      {"three folders down", {"a/b/c/Glyphary.app"}, "Glyphary.app", std::nullopt},
      {"inside another bundle", {"Other.app/Glyphary.app"}, "Glyphary.app", std::nullopt},
      {"name must match exactly", {"glyphary.app", "Glyphary.app.bak"}, "Glyphary.app", std::nullopt},
      {"a hidden .app folder is entered", {".app/Glyphary.app"}, "Glyphary.app", ".app/Glyphary.app"},
      {"empty archive", {}, "Glyphary.app", std::nullopt},
  };
  for (const SearchCase& c : cases) {
    Scratch scratch;
    // create_directories makes the folders in between too, so "a/b/Glyphary.app" yields three
    // nested folders from one entry.
    for (const char* folder : c.folders) fs::create_directories(scratch.root() / folder);
    // The limit of 2 counts the folders between the root and the bundle: a/b/Glyphary.app has two
    // and is found, a/b/c/Glyphary.app has three and is not.
    std::optional<fs::path> found = find_app_bundle(scratch.root(), c.name, 2);
    if (c.found) {
      ASSERT_TRUE(found) << c.label;
      EXPECT_EQ(*found, scratch.root() / *c.found) << c.label;
    } else {
      EXPECT_FALSE(found) << c.label << ": " << found.value_or("");
    }
  }
  // A root that does not exist gives the same empty answer as an archive without the bundle; the
  // caller sees no exception.
  EXPECT_FALSE(find_app_bundle("/nonexistent/glyphary-folder", "Glyphary.app", 2));
}

// The real folder lies beside x, not below it, so the search starting at x can reach the bundle
// through the link only. The expected path keeps the link's name: the result is the path as
// walked, not the resolved one.
TEST(FindAppBundle, FollowsLinkedFolders) {
  Scratch scratch;
  fs::create_directories(scratch.root() / "real/Glyphary.app");
  fs::create_directories(scratch.root() / "x");
  fs::create_directory_symlink(scratch.root() / "real", scratch.root() / "x/linked");
  EXPECT_EQ(find_app_bundle(scratch.root() / "x", "Glyphary.app", 2), scratch.root() / "x/linked/Glyphary.app");
}

TEST(FindAppBundle, AnEntryThatCannotBeExaminedIsPassedOver) {
  Scratch scratch;
  // A link that leads nowhere, listed before or after the bundle's folder, stops nothing.
  fs::create_directories(scratch.root() / "x/b/Glyphary.app");
  // The two links fail in different ways: x/a names a target that does not exist, while x/loop
  // names itself and cannot be resolved because it goes round in a circle. Neither error may end
  // the search before x/b is entered.
  fs::create_directory_symlink(scratch.root() / "x/missing", scratch.root() / "x/a");
  fs::create_directory_symlink(scratch.root() / "x/loop", scratch.root() / "x/loop");
  EXPECT_EQ(find_app_bundle(scratch.root() / "x", "Glyphary.app", 2), scratch.root() / "x/b/Glyphary.app");
}

// Only a real folder of the unpacked archive is swapped in: a link would make every later start
// run what it points to.
TEST(FindAppBundle, OnlyARealFolderInsideTheArchiveIsTakenAsTheBundle) {
  struct Case {
    const char* label;
    // Fills x, which plays the unpacked folder; outside is its sibling and already holds a planted
    // bundle that links can point to.
    std::function<void(const fs::path& x, const fs::path& outside)> make;
    // The expected answer of is_unpacked_bundle_folder, not of the search, which has to find a
    // path in each of these cases.
    bool taken;
  };
  const Case cases[] = {
      {"a real bundle", [](const fs::path& x, const fs::path&) { make_bundle(x / "Glyphary.app", "new"); }, true},
      {"through a linked folder inside the archive",
       [](const fs::path& x, const fs::path&) {
         make_bundle(x / "real/Glyphary.app", "new");
         // A relative link target is resolved from the folder holding the link, so "real" means
         // x/real and the bundle stays inside the archive. That is why this link is accepted.
         fs::create_directory_symlink("real", x / "linked");
       },
       true},
      {"the bundle a link to a bundle outside",
       [](const fs::path& x, const fs::path& outside) { fs::create_directory_symlink(outside / "Glyphary.app", x / "Glyphary.app"); },
       false},
      {"the bundle a link to a bundle inside",
       [](const fs::path& x, const fs::path&) {
         make_bundle(x / "a/b/c/Glyphary.app", "new");  // deeper than the search goes
         // The target is inside the archive, yet the answer is still no: the last component of the
         // path has to be a folder itself. Since the real bundle is out of the search's reach, the
         // path found is this link.
         fs::create_directory_symlink("a/b/c/Glyphary.app", x / "Glyphary.app");
       },
       false},
      {"a folder above it a link leading out",
       [](const fs::path& x, const fs::path& outside) { fs::create_directory_symlink(outside, x / "linked"); }, false},
      {"Contents a link", [](const fs::path& x, const fs::path& outside) {
         // Here the bundle is a real folder and only its Contents leads out, so looking at the
         // bundle's own path is not enough to refuse it.
         fs::create_directories(x / "Glyphary.app");
         fs::create_directory_symlink(outside / "Glyphary.app/Contents", x / "Glyphary.app/Contents");
       },
       false},
      {"Contents/MacOS a link", [](const fs::path& x, const fs::path& outside) {
         // The same one level further down: the bundle and Contents are real, and only the folder
         // holding the executable is a link.
         fs::create_directories(x / "Glyphary.app/Contents");
         fs::create_directory_symlink(outside / "Glyphary.app/Contents/MacOS", x / "Glyphary.app/Contents/MacOS");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scratch scratch;
    const fs::path outside = scratch.root() / "elsewhere";
    make_bundle(outside / "Glyphary.app", "planted");
    fs::create_directories(scratch.root() / "x");
    c.make(scratch.root() / "x", outside);
    auto found = find_app_bundle(scratch.root() / "x", "Glyphary.app", 2);
    // The search follows links, so it returns a path even for the cases to be refused. Refusing
    // them is left to is_unpacked_bundle_folder, which has to be asked before a found bundle is
    // swapped in.
    ASSERT_TRUE(found);
    EXPECT_EQ(is_unpacked_bundle_folder(*found, scratch.root() / "x"), c.taken);
  }
  Scratch scratch;
  make_bundle(scratch.root() / "Glyphary.app", "new");
  EXPECT_FALSE(is_unpacked_bundle_folder(scratch.root() / "Glyphary.app", scratch.root() / "Glyphary.app"))
      << "the unpacked folder itself is not inside it";
}

// The executable that opening a bundle starts, which the relaunch must start too.
TEST(BundleExecutable, NamedByInfoPlistElseTheOnlyOne) {
  // Puts another key and string before CFBundleExecutable, and a line break and tab between that
  // key and its value. A reader that takes the first string would answer "x", and one that expects
  // the value right after the key would find none.
  const auto plist = [](const std::string& name) {
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n<key>CFBundleName</key><string>x</string>\n"
           "<key>CFBundleExecutable</key>\n\t<string>" + name + "</string>\n</dict></plist>\n";
  };
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, content ("" for a plist-free run)
    // Paths relative to Contents, like those in files. Newly written files carry no execute
    // permission, so whatever is not listed here stays non-executable.
    std::vector<std::string> runnable;                       // made executable
    std::optional<std::string> executable;
  };
  // The plist's name decides when there is one, even with a second executable beside it. A name
  // that cannot be used is not replaced by a guess: "gone" gives nothing although MacOS/glyphary
  // is runnable. Only without a name does the content of MacOS count, and then exactly one
  // executable must be there; one and two together give nothing.
  const Case cases[] = {
      {"named in Info.plist", {{"Info.plist", plist("Glyphary Next")}, {"MacOS/Glyphary Next", "#!"}, {"MacOS/helper", "#!"}},
       {"MacOS/Glyphary Next", "MacOS/helper"}, "Glyphary Next"},
      {"entities in the name", {{"Info.plist", plist("a&amp;b")}, {"MacOS/a&b", "#!"}}, {"MacOS/a&b"}, "a&b"},
      {"named but not executable", {{"Info.plist", plist("glyphary")}, {"MacOS/glyphary", "#!"}}, {}, std::nullopt},
      {"named but missing", {{"Info.plist", plist("gone")}, {"MacOS/glyphary", "#!"}}, {"MacOS/glyphary"}, std::nullopt},
      {"named outside the folder", {{"Info.plist", plist("../Info.plist")}, {"MacOS/glyphary", "#!"}}, {"MacOS/glyphary"},
       std::nullopt},
      {"no Info.plist, one executable", {{"MacOS/renamed", "#!"}, {"MacOS/notes.txt", "x"}}, {"MacOS/renamed"}, "renamed"},
      {"no Info.plist, two executables", {{"MacOS/one", "#!"}, {"MacOS/two", "#!"}}, {"MacOS/one", "MacOS/two"},
       std::nullopt},
      {"Info.plist without the key", {{"Info.plist", "<plist><dict></dict></plist>"}, {"MacOS/only", "#!"}}, {"MacOS/only"},
       "only"},
      {"nothing", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scratch scratch;
    const fs::path bundle = scratch.root() / "Glyphary.app";
    // Made up front so that the case without files meets an empty MacOS folder and not a missing
    // one.
    fs::create_directories(bundle / "Contents/MacOS");
    for (const auto& [name, text] : c.files) write_file(bundle / "Contents" / name, text);
    for (const std::string& name : c.runnable) fs::permissions(bundle / "Contents" / name, fs::perms::owner_all);
    EXPECT_EQ(bundle_executable(bundle), c.executable);
  }
  // A link, even to a runnable file inside the bundle, is not the bundle's own executable.
  Scratch scratch;
  const fs::path bundle = scratch.root() / "Glyphary.app";
  write_file(bundle / "Contents/Resources/real", "#!");
  fs::permissions(bundle / "Contents/Resources/real", fs::perms::owner_all);
  fs::create_directories(bundle / "Contents/MacOS");
  // The link is the sole entry of MacOS and its target is executable, so a check that followed
  // links would take it as the only executable.
  fs::create_symlink(bundle / "Contents/Resources/real", bundle / "Contents/MacOS/glyphary");
  EXPECT_EQ(bundle_executable(bundle), std::nullopt);
}

struct LocationCase {
  const char* executable;
  std::optional<const char*> bundle;
  std::optional<const char*> install_dir;
  // Compared only when bundle is nullopt; the rows with a bundle leave it empty.
  const char* error;
};

TEST(RunningBundle, ThreeLevelsAboveTheExecutable) {
  // Walking up from /Applications/Glyphary.app/Contents/MacOS/glyphary passes MacOS and Contents
  // and reaches the bundle, whose parent is the install folder. The two messages separate the
  // failures: /MacOS/glyphary has too few levels above it, so no location is found, while
  // /Contents/MacOS/glyphary does reach a folder, the root, but that is not an .app. The suffix is
  // compared with its case, and a bare ".app" has no name before the suffix, so both are refused.
  const std::vector<LocationCase> cases = {
      {"/Applications/Glyphary.app/Contents/MacOS/glyphary", "/Applications/Glyphary.app", "/Applications", ""},
      {"/Glyphary.app/Contents/MacOS/glyphary", "/Glyphary.app", "/", ""},
      {"/opt/glyphary/bin/glyphary", std::nullopt, std::nullopt, "Glyphary不是从 .app 运行的，不能自动更新。"},
      {"/opt/Glyphary.APP/Contents/MacOS/glyphary", std::nullopt, std::nullopt,
       "Glyphary不是从 .app 运行的，不能自动更新。"},
      {"/a/.app/Contents/MacOS/glyphary", std::nullopt, std::nullopt, "Glyphary不是从 .app 运行的，不能自动更新。"},
      {"/Contents/MacOS/glyphary", std::nullopt, std::nullopt, "Glyphary不是从 .app 运行的，不能自动更新。"},
      {"/MacOS/glyphary", std::nullopt, std::nullopt, "找不到Glyphary程序的位置。"},
      {"glyphary", std::nullopt, std::nullopt, "找不到Glyphary程序的位置。"},
  };
  for (const LocationCase& c : cases) {
    auto found = bundle_of_executable(c.executable);
    if (c.bundle) {
      ASSERT_TRUE(found) << c.executable << ": " << found.error();
      EXPECT_EQ(found->bundle, *c.bundle) << c.executable;
      EXPECT_EQ(found->install_dir, *c.install_dir) << c.executable;
      EXPECT_EQ(found->executable, "glyphary") << c.executable;
    } else {
      ASSERT_FALSE(found) << c.executable;
      EXPECT_EQ(found.error(), c.error) << c.executable;
    }
  }
}

TEST(ArchiveCheck, LengthFirstThenDigest) {
  Scratch scratch;
  const fs::path archive = scratch.root() / "update.zip";
  write_file(archive, "abc");
  // The SHA-256 of the three bytes "abc" as lower-case hex, matching the content written above.
  const std::string abc_digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  struct Case {
    const char* label;
    std::uint64_t size;
    std::string digest;
    bool matches;
  };
  // The two wrong lengths come with the correct digest, so only the length check can refuse them;
  // the last row has the correct length, so only the digest can.
  const std::vector<Case> cases = {
      {"right length and digest", 3, abc_digest, true},
      {"one byte short of the file", 2, abc_digest, false},
      {"one byte more than the file", 4, abc_digest, false},
      {"another digest", 3, std::string(64, '0'), false},
  };
  for (const Case& c : cases) {
    // The answer has two layers: the outer one says whether the file could be read, the inner bool
    // whether it matches. A mismatch is therefore a successful call that yields false.
    auto matches = archive_matches(archive.native(), {"", c.digest, c.size});
    ASSERT_TRUE(matches) << c.label;
    EXPECT_EQ(*matches, c.matches) << c.label;
  }
  // An unreadable archive is an error with the system's text and not a plain mismatch, so the
  // caller can tell the two apart.
  auto missing = archive_matches((scratch.root() / "none.zip").native(), {"", abc_digest, 3});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// Sets up an installed bundle with content "old" and the path its backup will get. GoogleTest
// builds a new fixture for each test, so each starts with its own scratch folder and an unswapped
// bundle.
class BundleSwap : public testing::Test {
 protected:
  void SetUp() override {
    install_dir = scratch.root() / "Applications";
    running = install_dir / "Glyphary.app";
    // The backup sits in the same folder as the running bundle, so moving the old version aside is
    // a rename within one file system. The path is only computed here; nothing exists there yet.
    backup = install_dir / backup_name(4242);
    make_bundle(running, "old");
  }

  Scratch scratch;
  fs::path install_dir, running, backup;
};

TEST_F(BundleSwap, BackupNameCarriesThePid) { EXPECT_EQ(backup_name(4242), ".Glyphary-旧版-4242.app"); }

TEST_F(BundleSwap, RenamesTheNewBundleIntoPlaceAndKeepsTheOldAsBackup) {
  const fs::path fresh = scratch.root() / "x/Glyphary.app";
  make_bundle(fresh, "new");
  ASSERT_TRUE(swap_bundle(fresh, running, backup, install_dir));
  EXPECT_EQ(read_file(running / "Contents/MacOS/glyphary"), "new");
  EXPECT_EQ(read_file(backup / "Contents/MacOS/glyphary"), "old");
  // The source is gone because the bundle was moved, not copied.
  EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(BundleSwap, CopiesWhenTheNewBundleLiesOnAnotherFileSystem) {
  // /dev/shm is a memory file system, so renaming from it into the scratch folder fails.
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  Scratch other("/dev/shm");
  const fs::path fresh = other.root() / "Glyphary.app";
  make_bundle(fresh, "new");
  // The execute permission is set so that the check below can show the copy carries it over; a
  // copy of the bytes alone would leave a bundle that cannot be started.
  fs::permissions(fresh / "Contents/MacOS/glyphary", fs::perms::owner_all);
  ASSERT_TRUE(swap_bundle(fresh, running, backup, install_dir));
  EXPECT_EQ(read_file(running / "Contents/MacOS/glyphary"), "new");
  EXPECT_EQ(fs::status(running / "Contents/MacOS/glyphary").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  EXPECT_EQ(read_file(backup / "Contents/MacOS/glyphary"), "old");
}

TEST_F(BundleSwap, RestoresTheOldBundleWhenTheNewOneCannotBePutInPlace) {
  // This path is never created. The old bundle can be moved to the backup, but the second step has
  // nothing to put in its place, which forces the way back.
  const fs::path missing = scratch.root() / "x/Glyphary.app";
  auto swapped = swap_bundle(missing, running, backup, install_dir);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "放入新版Glyphary失败，已恢复旧版。");
  EXPECT_EQ(read_file(running / "Contents/MacOS/glyphary"), "old");
  // The backup's absence together with "old" in place shows that the old bundle was moved back.
  EXPECT_FALSE(fs::exists(backup));
}

TEST_F(BundleSwap, LeavesTheRunningBundleWhenItCannotBeMoved) {
  // A non-empty folder already holding the backup's name makes the first rename fail.
  write_file(backup / "stale", "x");
  const fs::path fresh = scratch.root() / "x/Glyphary.app";
  make_bundle(fresh, "new");
  auto swapped = swap_bundle(fresh, running, backup, install_dir);
  ASSERT_FALSE(swapped);
  // The message names the install folder and carries the system's reason; 39 is Linux's number for
  // a folder that is not empty.
  EXPECT_EQ(swapped.error(), "没有权限替换「" + install_dir.string() +
                                 "」里的Glyphary（Directory not empty (os error 39)）。可以到官网下载新版手动替换。");
  EXPECT_EQ(read_file(running / "Contents/MacOS/glyphary"), "old");
  // The failure comes before the new bundle is touched, so it is still where it was unpacked.
  EXPECT_TRUE(fs::exists(fresh));
}

}  // namespace
}  // namespace glyphary
