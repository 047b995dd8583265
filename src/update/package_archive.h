#pragma once
#include <cstdint>
#include <expected>
#include <string>

namespace glyphary {

// The package as the signed answer describes it.
struct ExpectedArchive {
  std::string url;
  std::string sha256;   // lower case
  std::uint64_t size = 0;
};

// Downloads `url` into the file `archive` with curl (HTTP errors count as failure, redirections
// are followed, 900 s at most). False when curl cannot be started or fails. Blocks.
bool download_archive(const std::string& url, const std::string& archive);

// Reads `archive` whole and tells whether its length and SHA-256 are the expected ones; the
// digest is computed only when the length matches. Fails with the system's text when the file
// cannot be read.
std::expected<bool, std::string> archive_matches(const std::string& archive, const ExpectedArchive& expected);

}  // namespace glyphary
