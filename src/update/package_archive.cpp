/*
 * Fetches an update package with curl and then checks the stored file against the expected length
 * and digest; the two steps share nothing but the file's path.
 */
#include "update/package_archive.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/os_error.h"
#include "platform/captured_command.h"

namespace glyphary {
namespace {

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // High half first, so byte 0x3f becomes "3f"; the lower-case digits matter because
  // archive_matches compares the texts exactly.
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(kDigits[digest[i] >> 4]);
    text.push_back(kDigits[digest[i] & 0x0f]);
  }
  return text;
}

}  // namespace

bool download_archive(const std::string& url, const std::string& archive) {
  // curl prints nothing on standard output with "-o"; its complaints are read and dropped.
  auto ran = run_captured_command({"curl", "-sSfL", "--max-time", "900", "-o", archive, url}, "", 0);
  return ran && ran->status == 0;
}

std::expected<bool, std::string> archive_matches(const std::string& archive, const ExpectedArchive& expected) {
  // Opening a stream need not set errno, so a stale value is cleared here and EIO stands in when
  // none appears.
  errno = 0;
  std::ifstream file(archive, std::ios::binary);
  if (!file) return std::unexpected(os_error_text(errno != 0 ? errno : EIO));
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A read error would otherwise pass for a short file.
  if (file.bad()) return std::unexpected(os_error_text(EIO));
  if (bytes.size() != expected.size) return false;
  return sha256_hex(bytes) == expected.sha256;
}

}  // namespace glyphary
