#include "preview/preview_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <future>

#include "platform/unique_fd.h"
#include "preview/coverage_image.h"
#include "preview/preview_renderer.h"
#include "preview/preview_request.h"

namespace glyphary {
namespace {

// A drawn image with its width, read back from the IHDR chunk that follows the PNG signature.
PreviewAnswer drawn(std::string png) {
  int width = 0;
  if (png.size() >= 24)
    for (int i = 16; i < 20; ++i) width = width << 8 | static_cast<unsigned char>(png[i]);
  return PreviewAnswer{200, std::move(png), width};
}

// The renderer of the drawing thread this is, for the tasks it runs.
thread_local PreviewRenderer* t_renderer = nullptr;

}  // namespace

PreviewService::PreviewService(const AssetScope& granted, const std::string& home, unsigned threads,
                               std::size_t cache_bytes, std::size_t memory_bytes)
    : m_scope(granted, home),
      m_files(memory_bytes),
      m_cache(cache_bytes),
      m_pool({.threads = std::max(1u, threads),
              // Nobody waits for queued images once the service stops (the window is closing).
              .at_stop = WorkerPool::AtStop::CancelQueued,
              .thread_main = [this](const std::function<void()>& serve) {
                // FreeType is not thread-safe: each drawing thread has a library and faces of its own.
                PreviewRenderer renderer(m_files, m_fallback);
                t_renderer = &renderer;
                serve();
                t_renderer = nullptr;
              }}) {}

PreviewService::~PreviewService() { stop(); }

void PreviewService::stop() { m_pool.stop(); }

void PreviewService::answer(std::string query, std::function<void(PreviewAnswer)> done) {
  m_pool.post([this, query = std::move(query), done = std::move(done)](WorkerPool::Start start) {
    done(start == WorkerPool::Start::Run ? work(*t_renderer, query) : PreviewAnswer{503, {}});
  });
}

PreviewAnswer PreviewService::answer_now(std::string query) {
  std::promise<PreviewAnswer> promise;
  auto result = promise.get_future();
  answer(std::move(query), [&promise](PreviewAnswer answer) { promise.set_value(std::move(answer)); });
  return result.get();
}

PreviewAnswer PreviewService::work(PreviewRenderer& renderer, const std::string& query) {
  auto request = parse_preview_query(query);
  if (!request) return PreviewAnswer{request.error(), {}};
  auto fd = m_scope.open(request->file);
  if (!fd) return PreviewAnswer{refusal_status(fd.error()), {}};
  struct stat st;
  if (fstat(fd->get(), &st) != 0) return PreviewAnswer{404, {}};
  // Keyed by the file's identity, so a font replaced on disk is drawn afresh.
  char box[64];
  std::snprintf(box, sizeof box, "%d@%.17g<%d", request->size, request->ratio, request->width);
  std::string key = FileIdentity::of(st).key() + "\n" + request->ps + "\n" + request->text + "\n" + box;
  if (request->fallback_text) key += "\nn=" + *request->fallback_text;
  if (auto png = m_cache.find(key)) return drawn(std::move(*png));
  auto file = m_files.adopt(std::move(*fd), st, request->file);
  std::string png = encode_coverage_png(renderer.draw(*request, file));
  m_cache.store(key, png);
  return drawn(std::move(png));
}

}  // namespace glyphary
