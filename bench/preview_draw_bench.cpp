// Preview drawing costs, for bench/preview_draw.mjs: one image drawn (shaped, rasterised, written as
// PNG) for Latin faces and the regional faces of a CJK collection, cold (the face opened first) and
// warm; one request end to end through the service (scope check, open, thread hop, no cached image);
// a burst through the service's threads; peak memory. Prints one JSON object.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <future>
#include <string>
#include <vector>

#include "native/asset_scope.h"
#include "native/json.h"
#include "platform/unique_fd.h"
#include "preview/coverage_image.h"
#include "preview/face_names.h"
#include "preview/font_file_table.h"
#include "preview/preview_renderer.h"
#include "preview/preview_service.h"

namespace {

using namespace glyphary;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Sorts its own copy and picks quantiles by rounded index, without interpolation. For five times
// the median is index int(0.5 * 4 + 0.5) = 2 and p99 is int(0.99 * 4 + 0.5) = 4, so in so small a
// set p99 equals the maximum. An empty vector gives zeros, since size() - 1 would wrap.
Json figures(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times.empty() ? 0.0 : times[std::min(times.size() - 1, std::size_t(q * (times.size() - 1) + 0.5))]; };
  return Json{{"n", times.size()}, {"median", at(0.5)}, {"p99", at(0.99)}, {"max", times.empty() ? 0.0 : times.back()}};
}

struct Face {
  std::string file, ps;
};

// The stat comes from the open descriptor, not from the path, so both describe the same file when
// the table takes them over.
std::shared_ptr<FontFile> open_file(FontFileTable& files, const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  fstat(fd.get(), &st);
  return files.adopt(std::move(fd), st, path);
}

// Escapes byte by byte, so one CJK character becomes three escapes: 直 is %E7%9B%B4. The loop
// variable must stay unsigned: isalnum is undefined for negative values, and a sign-extended byte
// would not print as two digits.
std::string query(const Face& face, const std::string& text, int size, double ratio) {
  auto enc = [](const std::string& v) {
    std::string out;
    for (unsigned char c : v) {
      char buf[4];
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '/') out += char(c);
      else std::snprintf(buf, sizeof buf, "%%%02X", c), out += buf;
    }
    return out;
  };
  return "f=" + enc(face.file) + "&p=" + enc(face.ps) + "&t=" + enc(text) + "&s=" + std::to_string(size) +
         "&r=" + std::to_string(ratio);
}

}  // namespace

int main() {
  std::vector<Face> latin, cjk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/fonts/truetype")) {
    const std::string path = entry.path().string();
    // Once 60 faces are held the walk goes on but adds nothing. Directory order is unspecified, so
    // which 60 are taken can differ between machines.
    if (!entry.is_regular_file() || !path.ends_with(".ttf") || latin.size() >= 60) continue;
    if (path.find("dejavu") == std::string::npos && path.find("liberation") == std::string::npos &&
        path.find("noto/NotoSans-") == std::string::npos && path.find("noto/NotoSerif-") == std::string::npos)
      continue;
    std::string bytes;
    // Opens the file anew for each read and cuts the result to what fread returned, so a range
    // past the end gives fewer bytes, not padding.
    FontBytesReader read = [&](std::uint64_t offset, std::uint64_t length) {
      std::string out(length, '\0');
      FILE* f = std::fopen(path.c_str(), "rb");
      std::fseek(f, long(offset), SEEK_SET);
      out.resize(std::fread(out.data(), 1, length, f));
      std::fclose(f);
      return out;
    };
    auto faces = named_faces(read, std::filesystem::file_size(path)).listed();
    if (!faces.empty()) latin.push_back({path, faces[0]});
  }
  const std::string collection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  // The five regional faces share one file and are told apart by names such as
  // NotoSansCJKsc-Regular.
  for (const char* region : {"sc", "tc", "hk", "jp", "kr"})
    cjk.push_back({collection, std::string("NotoSansCJK") + region + "-Regular"});

  const std::string latin_text = "Glyphary Hamburgefonstiv 0123";
  const std::string cjk_text = "直骨次海角 字体预览 永";
  Json out;
  {
    FontFileTable files;
    FallbackFonts fallback;
    PreviewRenderer renderer(files, fallback);
    auto run = [&](const std::vector<Face>& faces, const std::string& text, const char* name) {
      std::vector<double> cold, warm;
      for (const Face& face : faces) {
        // Opened before the clock starts, so round 0 leaves out the open itself. The Latin files
        // were already read for their names, so cold means a face's first draw here, not an empty
        // page cache.
        auto file = open_file(files, face.file);
        for (int round = 0; round < 41; ++round) {
          // Size alternates between 28 and 32 and every third round uses ratio 2, so the mix
          // repeats after six rounds: round 2 is 28 at 2.0, round 5 is 32 at 2.0.
          PreviewRequest request{face.file, face.ps, text, 28 + (round % 2) * 4, round % 3 == 2 ? 2.0 : 1.0, std::nullopt};
          auto start = Clock::now();
          std::string png = encode_coverage_png(renderer.draw(request, file));
          (round == 0 ? cold : warm).push_back(ms_since(start));
        }
      }
      out[name] = Json{{"faces", faces.size()}, {"cold", figures(cold)}, {"warm", figures(warm)}};
    };
    run(latin, latin_text, "latin");
    run(cjk, cjk_text, "cjk");
  }
  {
    // End to end, one at a time, every query new (no cached image).
    AssetScope granted;
    PreviewService service(granted, "/nonexistent");
    std::vector<Face> all = latin;
    all.insert(all.end(), cjk.begin(), cjk.end());
    std::vector<double> each;
    for (int i = 0; i < 600; ++i) {
      // The CJK faces are added unconditionally, so the divisor is never zero. With 65 faces, 600
      // requests reach each one nine or ten times.
      const Face& face = all[i % all.size()];
      auto start = Clock::now();
      // The index at the end of the text makes each query differ from the last; without it the
      // cache could answer and the figure would no longer be a draw.
      auto answer = service.answer_now(query(face, (face.file == collection ? cjk_text : latin_text) + std::to_string(i), 28, 1));
      each.push_back(ms_since(start));
      if (answer.status != 200) std::fprintf(stderr, "status %d for %s\n", answer.status, face.ps.c_str());
    }
    out["service"] = figures(each);
    // A screenful and more at once, as a scroll asks.
    std::vector<std::future<void>> done;
    auto start = Clock::now();
    const int burst = 400;
    // Sized once and never grown, because the callbacks hold a reference to it and set their own
    // element from other threads.
    std::vector<std::promise<void>> promises(burst);
    for (int i = 0; i < burst; ++i) {
      const Face& face = all[i % all.size()];
      service.answer(query(face, (face.file == collection ? cjk_text : latin_text) + "#" + std::to_string(i), 24, 2),
                     [&promises, i](PreviewAnswer) { promises[i].set_value(); });
    }
    // Waits for every callback before the clock is read, and before the promises they write to go
    // out of scope.
    for (auto& p : promises) p.get_future().wait();
    out["burst"] = Json{{"images", burst}, {"ms", ms_since(start)}, {"cachedBytes", service.cached_bytes()}};
  }
  struct rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB. It is the peak of the whole process, so it covers all the
  // sections above.
  out["peakRssMiB"] = double(usage.ru_maxrss) / 1024;
  std::printf("%s\n", out.dump().c_str());
  return 0;
}
