// One running copy: a later claim hands over to the holder, and a holder that died blocks nothing.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/single_instance.h"

namespace glyphary {
namespace {

namespace fs = std::filesystem;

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
  const InstanceClaim& holder = std::get<InstanceClaim>(*first);
  ASSERT_TRUE(holder.listener);

  std::atomic<int> reopened{0};
  std::thread answering([&] {
    pollfd ready{holder.listener.get(), POLLIN, 0};
    if (::poll(&ready, 1, 10000) == 1) answer_hand_over(holder.listener.get(), [&] { ++reopened; });
  });
  auto second = claim_single_instance(m_dir);
  answering.join();
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(std::holds_alternative<HandedOver>(*second));
  EXPECT_EQ(reopened, 1);
}

TEST_F(SingleInstanceTest, AHolderKilledWithItsSocketLeftBehindBlocksNothing) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    auto claimed = claim_single_instance(m_dir);
    char byte = claimed && std::holds_alternative<InstanceClaim>(*claimed) ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(fs::exists(fs::path(m_dir) / "quillon-client.sock"));

  auto next = claim_single_instance(m_dir);
  ASSERT_TRUE(next) << next.error();
  ASSERT_TRUE(std::holds_alternative<InstanceClaim>(*next));
  EXPECT_TRUE(std::get<InstanceClaim>(*next).listener);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace glyphary
