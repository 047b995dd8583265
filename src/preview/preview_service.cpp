#include "preview/preview_service.h"

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

PreviewService::PreviewService(const AssetScope& granted, const std::string& home, unsigned threads,
                               std::size_t cache_bytes, std::size_t memory_bytes)
    : m_scope(granted, home), m_files(memory_bytes), m_cache(cache_bytes) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) m_threads.emplace_back([this] { run_thread(); });
}

PreviewService::~PreviewService() { stop(); }

void PreviewService::stop() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    dropped.swap(m_tasks);
  }
  m_wake.notify_all();
  // Nobody waits for these any more (the window is closing): answered, never drawn.
  for (Task& task : dropped) task.done(PreviewAnswer{503, {}});
  std::lock_guard join(m_join_mutex);
  m_threads.clear();  // joins
}

void PreviewService::answer(std::string query, std::function<void(PreviewAnswer)> done) {
  {
    std::lock_guard lock(m_mutex);
    if (!m_stopping) {
      m_tasks.push_back(Task{std::move(query), std::move(done)});
      m_wake.notify_one();
      return;
    }
  }
  done(PreviewAnswer{503, {}});
}

PreviewAnswer PreviewService::answer_now(std::string query) {
  std::promise<PreviewAnswer> promise;
  auto result = promise.get_future();
  answer(std::move(query), [&promise](PreviewAnswer answer) { promise.set_value(std::move(answer)); });
  return result.get();
}

void PreviewService::run_thread() {
  // FreeType is not thread-safe: each drawing thread has a library and faces of its own.
  PreviewRenderer renderer(m_files, m_fallback);
  for (;;) {
    Task task;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
      if (m_stopping) return;
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    task.done(work(renderer, task.query));
  }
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
