#include "app/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/os_error.h"

namespace glyphary {
namespace {

constexpr const char* kLockName = "quillon-client.lock";
constexpr const char* kSocketName = "quillon-client.sock";
constexpr char kReopen = 'R';
constexpr char kShown = 'K';
// How long a later start waits for the first to listen (it may be starting itself) and to answer.
constexpr auto kHandOverWait = std::chrono::seconds(10);

// The socket's address through the open folder, which keeps it short whatever the folder's path.
sockaddr_un socket_address(int dir) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", dir, kSocketName);
  return address;
}

bool write_byte(int fd, char byte) {
  for (;;) {
    ssize_t n = ::send(fd, &byte, 1, MSG_NOSIGNAL);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

bool read_byte(int fd, char& byte, int timeout_ms) {
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, timeout_ms) <= 0) return false;
  return ::recv(fd, &byte, 1, 0) == 1;
}

std::expected<UniqueFd, std::string> listen_at(int dir) {
  ::unlinkat(dir, kSocketName, 0);  // left by a copy that was killed
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) return std::unexpected(os_error_text(errno));
  sockaddr_un address = socket_address(dir);
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 8) != 0)
    return std::unexpected(os_error_text(errno));
  return listener;
}

std::expected<HandedOver, std::string> hand_over(int dir) {
  const auto deadline = std::chrono::steady_clock::now() + kHandOverWait;
  int last_error = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!peer) return std::unexpected(os_error_text(errno));
    sockaddr_un address = socket_address(dir);
    if (::connect(peer.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      char answer = 0;
      if (write_byte(peer.get(), kReopen) && read_byte(peer.get(), answer, 5000) && answer == kShown)
        return HandedOver{};
      last_error = ETIMEDOUT;
    } else {
      last_error = errno;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::unexpected("Glyphary已在运行，但没有回应（" + os_error_text(last_error) + "）");
}

}  // namespace

std::expected<std::variant<InstanceClaim, HandedOver>, std::string> claim_single_instance(const std::string& dir) {
  // Without a lock this copy simply runs on its own: refusing to start would be worse.
  UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return InstanceClaim{};
  UniqueFd lock(::openat(folder.get(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock) return InstanceClaim{};
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return InstanceClaim{};
    auto handed = hand_over(folder.get());
    if (!handed) return std::unexpected(handed.error());
    return *handed;
  }
  auto listener = listen_at(folder.get());
  return InstanceClaim{std::move(lock), listener ? std::move(*listener) : UniqueFd()};
}

void watch_hand_overs(int listener, std::function<void()> on_reopen) {
  auto* handler = new std::function<void()>(std::move(on_reopen));  // lives as long as the process
  g_unix_fd_add(
      listener, G_IO_IN,
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        answer_hand_over(fd, *static_cast<std::function<void()>*>(data));
        return G_SOURCE_CONTINUE;
      },
      handler);
}

bool answer_hand_over(int listener, const std::function<void()>& on_reopen) {
  UniqueFd peer(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  if (!peer) return false;
  char request = 0;
  // A peer that says nothing within a moment is not a later start of ours.
  if (!read_byte(peer.get(), request, 1000) || request != kReopen) return false;
  on_reopen();
  write_byte(peer.get(), kShown);
  return true;
}

}  // namespace glyphary
