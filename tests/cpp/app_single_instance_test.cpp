// One running copy: a later claim hands over to the holder, and a holder that died blocks nothing.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/instance_folder.h"
#include "app/single_instance.h"
#include "app/termination_cleanup.h"
#include "platform/private_folder.h"
#include "scoped_env.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

// Gives each test a new folder of its own, so that claims made in different tests never meet on
// one socket.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "glyphary-instance-XXXXXX").string();
    m_dir = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string m_dir;
};

TEST_F(SingleInstanceTest, ALaterClaimHandsOverAndTheHolderIsAskedToShowItself) {
  auto first = claim_single_instance(m_dir);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(std::holds_alternative<InstanceClaim>(*first));
  // This refers into `first`, which has to stay alive for as long as the answering thread uses the
  // listener.
  const InstanceClaim& holder = std::get<InstanceClaim>(*first);
  ASSERT_TRUE(holder.listener);

  std::atomic<int> reopened{0};
  // Holder and newcomer must run at the same time, so the holder answers on a second thread. The
  // poll gives up after 10 seconds, which lets the join below return even when nobody connects.
  std::thread answering([&] {
    pollfd ready{holder.listener.get(), POLLIN, 0};
    if (::poll(&ready, 1, 10000) == 1) answer_hand_over(holder.listener.get(), [&] { ++reopened; });
  });
  auto second = claim_single_instance(m_dir);
  // The join comes before the assertions: a failing ASSERT_TRUE returns from the test, and
  // destroying a thread that is still joinable calls std::terminate.
  answering.join();
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*second));
  EXPECT_EQ(reopened, 1);
}

TEST_F(SingleInstanceTest, AHolderKilledWithItsSocketLeftBehindBlocksNothing) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The holder is a real process because SIGKILL gives it no chance to clean up, which is the
  // state the next claim has to cope with.
  pid_t holder = fork();
  if (holder == 0) {
    auto claimed = claim_single_instance(m_dir);
    // The child reports through the pipe, since a failed expectation would be recorded only in its
    // own copy of the test program.
    char byte = claimed && std::holds_alternative<InstanceClaim>(*claimed) ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  // This read waits until the child has made its claim, so the kill cannot come too early.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  kill(holder, SIGKILL);
  // After waitpid the old holder has surely ended, so the next claim cannot meet it half alive.
  waitpid(holder, nullptr, 0);
  // Proves that the socket was left behind; without it the claim below would not exercise the case
  // in the test's name.
  EXPECT_TRUE(fs::exists(fs::path(m_dir) / "quillon-client.sock"));

  auto next = claim_single_instance(m_dir);
  ASSERT_TRUE(next) << next.error();
  ASSERT_TRUE(std::holds_alternative<InstanceClaim>(*next));
  EXPECT_TRUE(std::get<InstanceClaim>(*next).listener);
  close(ready[0]);
  close(ready[1]);
}

// A login without a runtime folder: HOME and the shared temporary folder in a throw-away root, in
// which another user has planted "glyphary-<uid>".
class PlantedTemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "glyphary-planted-XXXXXX").string();
    m_root = mkdtemp(pattern.data());
    fs::create_directories(m_root / "home");
    fs::create_directories(m_root / "tmp");
    ::chmod((m_root / "tmp").c_str(), 01777);
  }
  void TearDown() override { fs::remove_all(m_root); }

  // The fixed name depends on the effective user: for user id 1000 it is "glyphary-1000".
  fs::path planted() const { return m_root / "tmp" / ("glyphary-" + std::to_string(::geteuid())); }

  // What another user may leave under the fixed name: a folder open to all, or a link.
  std::vector<std::pair<const char*, std::function<void()>>> plantings() {
    return {
        {"a folder open to all",
         [this] {
           fs::create_directory(planted());
           ::chmod(planted().c_str(), 0777);
           // Only root can hand the folder to another user. In other runs the open mode alone has
           // to make it unacceptable.
           if (::geteuid() == 0) ASSERT_EQ(::chown(planted().c_str(), 65534, 65534), 0);
         }},
        {"a link to another folder",
         [this] {
           fs::create_directory(m_root / "theirs");
           fs::create_directory_symlink(m_root / "theirs", planted());
         }},
    };
  }

  fs::path m_root;
  ScopedEnv m_runtime{"XDG_RUNTIME_DIR", nullptr};
  ScopedEnv m_state{"XDG_STATE_HOME", nullptr};
  // Empty until use_root, because the folder they point into exists only once SetUp has run, and
  // SetUp itself still needs the real temporary folder.
  std::optional<ScopedEnv> m_home, m_tmp;
  void use_root() {
    m_home.emplace("HOME", (m_root / "home").c_str());
    m_tmp.emplace("TMPDIR", (m_root / "tmp").c_str());
  }
};

TEST_F(PlantedTemporaryFolder, TwoStartsStillFindEachOther) {
  use_root();
  for (const auto& [name, plant] : plantings()) {
    SCOPED_TRACE(name);
    // Both plantings use the same name, so the previous one has to go first. For a link,
    // remove_all deletes the link and not the folder behind it.
    fs::remove_all(planted());
    plant();
    auto first_dir = instance_dir();
    // Asked twice, as two separate starts would: a fresh random folder for each would keep them
    // from finding one another.
    auto second_dir = instance_dir();
    ASSERT_TRUE(first_dir && second_dir);
    EXPECT_EQ(*first_dir, *second_dir);
    EXPECT_EQ(*first_dir, (m_root / "home/.local/state/glyphary").string());
    EXPECT_EQ(fs::status(*first_dir).permissions(), fs::perms::owner_all);

    auto first = claim_single_instance(*first_dir);
    ASSERT_TRUE(first && std::holds_alternative<InstanceClaim>(*first));
    const InstanceClaim& holder = std::get<InstanceClaim>(*first);
    ASSERT_TRUE(holder.listener);
    std::thread answering([&] {
      pollfd ready{holder.listener.get(), POLLIN, 0};
      if (::poll(&ready, 1, 10000) == 1) answer_hand_over(holder.listener.get(), [] {});
    });
    auto second = claim_single_instance(*second_dir);
    answering.join();
    ASSERT_TRUE(second) << second.error();
    EXPECT_TRUE(std::holds_alternative<HandedOver>(*second));
    // Nothing went into what the other user planted.
    EXPECT_TRUE(fs::is_empty(planted()));
  }
}

// The fresh private folder a start makes when the fixed name is taken goes with the process, also
// when a signal ends it; the signal still ends it as before.
TEST_F(PlantedTemporaryFolder, AFreshFolderGoesWhenASignalEndsTheProcess) {
  use_root();
  // Plants the folder open to all, so the fixed name is taken and private_dir has to make a fresh
  // folder.
  plantings()[0].second();
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(number);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    if (child == 0) {
      remove_fresh_folders_on_termination();
      auto dir = private_dir();
      // The newline ends the path, and an empty line tells the parent that no folder could be
      // made.
      std::string line = dir ? *dir + "\n" : "\n";
      (void)!write(channel[1], line.data(), line.size());
      for (;;) pause();
    }
    // With the parent's own write end closed, a child that dies early gives end of file instead of
    // a read that never returns.
    close(channel[1]);
    std::string fresh;
    char byte = 0;
    while (read(channel[0], &byte, 1) == 1 && byte != '\n') fresh += byte;
    close(channel[0]);
    ASSERT_FALSE(fresh.empty());
    EXPECT_NE(fresh, planted().string());
    EXPECT_TRUE(fs::is_directory(fresh));
    kill(child, number);
    int status = 0;
    waitpid(child, &status, 0);
    // The wait status must name the signal itself; a handler that cleaned up and then called exit
    // would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
    EXPECT_FALSE(fs::exists(fresh));
  }
}

}  // namespace
}  // namespace glyphary
