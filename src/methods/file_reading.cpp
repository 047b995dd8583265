#include "methods/file_reading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <optional>

#include "methods/fail_errno.h"
#include "methods/read_budget.h"
#include "native/answer_hold.h"
#include "platform/folders.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "platform/utf8.h"

namespace glyphary {
namespace {

// First buffer when the file's size says nothing (pipes, /proc, devices); it grows with the data.
constexpr std::size_t kUnknownSizeStart = 64 * 1024;
// One answer never carries more than every read of the process may hold at once.
constexpr std::uint64_t kMaxReplyBytes = kFileReadBudget;
// `readText` answers whole files: settings, the library, a scan cache, a text list. None a real
// user has comes near this; import refuses a file over 64 MB before it asks.
constexpr std::uint64_t kMaxTextBytes = std::uint64_t(64) << 20;

const char* const kTooMuchToRead = "要读取的内容太大（一次最多 128 MB），已拒绝。";
const char* const kTextTooLarge = "文件太大（超过 64 MB），不能读取。";

// A read refused for its size (ENOMEM) in the program's words; any other failure in the system's.
Reply fail_read() {
  if (errno == ENOMEM) return fail(kTooMuchToRead);
  return fail_errno();
}

// Reads up to `length` bytes at `offset` into `out`, sizing the buffer by what the file holds past
// the offset (`size`, from fstat), never blindly by `length`; `spent` counts the bytes every range
// of one answer has reserved, which `lease` covers (grown when a file grew meanwhile). False with
// errno (ENOMEM: no room for more).
bool read_at(int fd, std::uint64_t offset, std::uint64_t length, std::uint64_t size, ReadBudget::Lease& lease,
             std::uint64_t& spent, Json::binary_t& out) {
  if (offset > std::uint64_t(LLONG_MAX)) {
    errno = EINVAL;  // the position is an off_t: past its range the system refuses it
    return false;
  }
  out.clear();
  if (length == 0) return true;
  std::uint64_t expected = size == 0 ? kUnknownSizeStart : size > offset ? size - offset : 0;
  // One spare byte beyond the expected end shows the end of the file without a second buffer.
  std::uint64_t capacity = std::min(length, expected + 1);
  std::size_t total = 0;
  std::uint64_t reserved = 0;  // this range's share of `spent`
  for (;;) {
    if (capacity > kMaxReplyBytes || spent - reserved + capacity > kMaxReplyBytes) {
      errno = ENOMEM;
      return false;
    }
    spent += capacity - reserved;
    if (spent > lease.bytes() && !lease.grow(spent - lease.bytes())) {
      errno = ENOMEM;
      return false;
    }
    reserved = capacity;
    try {
      out.resize(capacity);
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
      return false;
    }
    while (total < capacity) {
      std::uint64_t at = offset + total;
      if (at > std::uint64_t(LLONG_MAX)) break;  // nothing lies past the largest position
      ssize_t n = ::pread(fd, out.data() + total, capacity - total, static_cast<off_t>(at));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) break;
      total += static_cast<std::size_t>(n);
    }
    // A short fill means the end of the file; a full one may mean the file grew meanwhile.
    if (total < capacity || capacity == length) break;
    capacity = std::min(length, capacity * 2);
  }
  out.resize(total);
  return true;
}

std::uint64_t size_of(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return static_cast<std::uint64_t>(st.st_size);
  return 0;
}

UniqueFd open_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;  // the system would read a shorter path
    return UniqueFd();
  }
  return open_regular_file(path);
}

// Adds what `ranges` of a file of `size` bytes (0: unknown) may take of one answer to `planned`;
// false with errno for an offset past any position or when the answer would grow past its limit.
bool plan(std::uint64_t size, const std::vector<ByteRange>& ranges, std::uint64_t& planned) {
  for (const ByteRange& r : ranges) {
    if (r.offset > std::uint64_t(LLONG_MAX)) {
      errno = EINVAL;
      return false;
    }
    std::uint64_t expected = size == 0 ? kUnknownSizeStart : size > r.offset ? size - r.offset : 0;
    planned += std::min(r.length, std::min(expected + 1, kMaxReplyBytes + 1));
    if (planned > kMaxReplyBytes) {
      errno = ENOMEM;
      return false;
    }
  }
  return true;
}

// The share of the process's read budget for the bytes `planned`, waited for; nothing (ENOMEM)
// when the answer alone would exceed the whole budget.
std::optional<ReadBudget::Lease> lease_for(std::uint64_t planned) {
  auto lease = file_read_budget().take(planned);
  if (!lease) errno = ENOMEM;
  return lease;
}

// An answer's bytes are copied and encoded after the method returns: its share stays taken until
// the answer has gone (answer_hold.h).
Json answered_with(Json value, std::optional<ReadBudget::Lease>& lease) {
  hold_until_answered(std::make_shared<ReadBudget::Lease>(std::move(*lease)));
  lease.reset();
  return value;
}

}  // namespace

Reply read_range(const std::string& path, std::uint64_t offset, std::uint64_t length) {
  UniqueFd fd = open_path(path);
  if (!fd) return fail_errno();
  const std::uint64_t size = length ? size_of(fd.get()) : 0;
  std::uint64_t planned = 0;
  if (!plan(size, {ByteRange{offset, length}}, planned)) return fail_read();
  auto lease = lease_for(planned);
  if (!lease) return fail_read();
  std::uint64_t spent = 0;
  Json::binary_t bytes;
  if (!read_at(fd.get(), offset, length, size, *lease, spent, bytes)) return fail_read();
  return answered_with(Json::binary(std::move(bytes)), lease);
}

std::expected<RangesRead, std::string> read_ranges_held(const std::string& path, const std::vector<ByteRange>& ranges) {
  if (ranges.size() > kMaxRanges) return std::unexpected(os_error_text(E2BIG));
  UniqueFd fd = open_path(path);
  if (!fd) return std::unexpected(os_error_text(errno));
  const std::uint64_t size = size_of(fd.get());
  std::uint64_t planned = 0;
  if (!plan(size, ranges, planned)) return std::unexpected(fail_read().error());
  auto lease = lease_for(planned);
  if (!lease) return std::unexpected(fail_read().error());
  RangesRead read;
  read.parts.reserve(ranges.size());
  std::uint64_t spent = 0;
  for (const ByteRange& r : ranges) {
    Json::binary_t bytes;
    if (!read_at(fd.get(), r.offset, r.length, size, *lease, spent, bytes)) return std::unexpected(fail_read().error());
    read.parts.push_back(std::move(bytes));
  }
  read.share = std::make_shared<ReadBudget::Lease>(std::move(*lease));
  return read;
}

Reply read_ranges(const std::string& path, const std::vector<ByteRange>& ranges) {
  auto read = read_ranges_held(path, ranges);
  if (!read) return fail(std::move(read.error()));
  Json list = Json::array();
  for (Json::binary_t& bytes : read->parts) list.push_back(Json::binary(std::move(bytes)));
  hold_until_answered(std::move(read->share));
  return list;
}

Reply read_files(const std::vector<FileRanges>& files) {
  std::size_t count = 0;
  for (const FileRanges& file : files) count += file.ranges.size();
  if (files.size() > kMaxFiles || count > kMaxRanges) return fail(os_error_text(E2BIG));
  // Every file is opened and the whole answer planned before any byte is read.
  std::vector<UniqueFd> fds;
  std::vector<std::uint64_t> sizes;
  fds.reserve(files.size());
  sizes.reserve(files.size());
  std::uint64_t planned = 0;
  for (const FileRanges& file : files) {
    UniqueFd fd = open_path(file.path);
    if (!fd) return fail_errno();
    sizes.push_back(size_of(fd.get()));
    if (!plan(sizes.back(), file.ranges, planned)) return fail_read();
    fds.push_back(std::move(fd));
  }
  auto lease = lease_for(planned);
  if (!lease) return fail_read();
  Json list = Json::array();
  std::uint64_t spent = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const ByteRange& r : files[i].ranges) {
      Json::binary_t bytes;
      if (!read_at(fds[i].get(), r.offset, r.length, sizes[i], *lease, spent, bytes)) return fail_read();
      list.push_back(Json::binary(std::move(bytes)));
    }
  }
  return answered_with(std::move(list), lease);
}

Reply read_text(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return Json();
  UniqueFd fd = open_regular_file(path);
  if (!fd) return Json();
  // Judged on the file opened, before a byte is read: a huge file is refused, not read.
  const std::uint64_t hint = size_of(fd.get());
  if (hint > kMaxTextBytes) return fail(kTextTooLarge);
  // A size the system does not tell (0) may still be anything up to the limit.
  auto lease = lease_for(hint == 0 ? kMaxTextBytes + 1 : hint + 1);
  if (!lease) return fail_read();
  std::string text;
  std::size_t total = 0;
  try {
    text.resize(hint + 1);  // one spare byte shows the end without a second pass
    for (;;) {
      if (total == text.size()) {
        // The file is longer than it said, or said nothing: grow, up to one byte past the limit.
        if (total > kMaxTextBytes) return fail(kTextTooLarge);
        std::size_t grown = std::max<std::size_t>(text.size() * 2, kUnknownSizeStart);
        text.resize(std::min<std::size_t>(grown, kMaxTextBytes + 1));
        if (text.size() > lease->bytes() && !lease->grow(text.size() - lease->bytes())) return fail(kTooMuchToRead);
      }
      ssize_t n = ::read(fd.get(), text.data() + total, text.size() - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Json();
      }
      if (n == 0) break;
      total += static_cast<std::size_t>(n);
    }
  } catch (const std::bad_alloc&) {
    return fail(kTooMuchToRead);
  }
  text.resize(total);
  if (!is_valid_utf8(text)) return Json();
  return answered_with(Json(std::move(text)), lease);
}

}  // namespace glyphary
