#pragma once
// Why a file asked for through a granted scope was not served, and what the page is answered.
namespace glyphary {

enum class Refusal {
  Forbidden,  // outside every granted folder, not a file that may be served, or not told apart from that
  NotFound,   // no such file, in a folder that is granted
};

// The HTTP status a refusal is answered with.
constexpr int refusal_status(Refusal refusal) {
  switch (refusal) {
    case Refusal::Forbidden:
      return 403;
    case Refusal::NotFound:
      return 404;
  }
  return 403;
}

}  // namespace glyphary
