#pragma once
// Preview images for the page: a query in, a PNG (or a refusal status) out, drawn on a few
// threads of its own. What it holds is bounded: open faces per thread, open files by the faces
// using them, drawn images by bytes.
#include <functional>
#include <string>

#include "native/asset_scope.h"
#include "preview/fallback_fonts.h"
#include "preview/font_file_table.h"
#include "preview/preview_cache.h"
#include "platform/worker_pool.h"
#include "preview/preview_scope.h"

namespace glyphary {

struct PreviewAnswer {
  int status = 200;  // 200 with a PNG; 400, 403 or 404 with nothing; 503 once the service stopped
  std::string png;
  int width = 0;  // the PNG's width in pixels, with a 200
};

class PreviewService {
 public:
  // `granted`: the folders granted through `allowDir`; `home`: where the user's font folders are.
  // `memory_bytes`: what the drawing threads may hold in all, faces and tables (drawn images
  // are counted apart, by `cache_bytes`).
  PreviewService(const AssetScope& granted, const std::string& home, unsigned threads = 3,
                 std::size_t cache_bytes = std::size_t(16) << 20, std::size_t memory_bytes = kPreviewMemoryBytes);
  // Stops, as `stop` does.
  ~PreviewService();
  PreviewService(const PreviewService&) = delete;
  PreviewService& operator=(const PreviewService&) = delete;

  // Any thread. Answers `query` (what follows "preview?") on a drawing thread; `done` runs there,
  // exactly once. Once stopped, it answers 503 at once, on the caller's thread.
  void answer(std::string query, std::function<void(PreviewAnswer)> done);
  // Any thread. The same, waited for.
  PreviewAnswer answer_now(std::string query);

  // Any thread but a drawing thread (it waits for them): answers 503 to the work not yet started,
  // lets the images being drawn finish, and joins the threads. Nothing runs on them afterwards.
  void stop();

  // Any thread. Bytes held by drawn images.
  std::size_t cached_bytes() const { return m_cache.bytes(); }
  // Any thread. Bytes held by open faces and their tables.
  std::size_t held_bytes() { return m_files.memory().held(); }

 private:
  PreviewAnswer work(class PreviewRenderer& renderer, const std::string& query);

  PreviewScope m_scope;
  FontFileTable m_files;
  FallbackFonts m_fallback;
  PreviewCache m_cache;
  WorkerPool m_pool;  // last: its threads use everything above
};

}  // namespace glyphary
