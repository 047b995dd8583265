/*
 * Serves one open font file to many threads through positioned reads, which share no file offset
 * and so need no lock. Names are parsed once and shared through the face list cache; table
 * directories and HarfBuzz faces are kept per face index under the mutex. A HarfBuzz face loads
 * its tables lazily through a callback that reads from this file and charges the memory budget, so
 * both must outlive it.
 */
#include "preview/font_file.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "preview/fvar_table.h"

namespace glyphary {

FontFile::FontFile(UniqueFd fd, const struct stat& st, std::string path, PreviewMemory& memory, FaceListCache& lists)
    : m_fd(std::move(fd)), m_memory(memory), m_lists(lists), m_path(std::move(path)), m_identity(FileIdentity::of(st)) {}

FontFile::~FontFile() {
  for (auto& [index, entry] : m_indexed) hb_face_destroy(entry.shaping);
}

// Loops because pread may return less than asked or be interrupted. The size is the one recorded
// at opening: with 100 bytes, a read of 20 at offset 90 gives 10.
std::size_t FontFile::read(std::uint64_t offset, unsigned char* out, std::size_t length) const {
  std::size_t done = 0;
  while (done < length && offset + done < size()) {
    ssize_t n = ::pread(m_fd.get(), out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

FontBytesReader FontFile::reader() const {
  return [this](std::uint64_t offset, std::uint64_t length) {
    // An offset past the end gives an empty string; without that test the subtraction would wrap
    // to a huge length. The resize below then drops whatever could not be read.
    std::string bytes(offset >= size() ? 0 : std::min(length, size() - offset), '\0');
    bytes.resize(read(offset, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()));
    return bytes;
  };
}

const FaceList& FontFile::faces() const {
  std::call_once(m_names_once, [this] {
    const std::string key = m_identity.key();
    // A list parsed earlier under the same identity is reused, so the names are read from disk
    // only on a miss.
    m_faces = m_lists.find(key).value_or(nullptr);
    if (m_faces) return;
    m_faces = std::make_shared<const FaceList>(named_faces(reader(), size()));
    m_lists.store(key, m_faces);
  });
  return *m_faces;
}

std::optional<NamedFace> FontFile::find_face(const std::string& ps) const { return faces().find(ps); }

std::vector<std::int32_t> FontFile::coordinates(const NamedFace& face) const { return instance_coordinates(reader(), face); }

namespace {

struct ShapingSource {
  const FontFile* file;
  PreviewMemory* memory;
  std::vector<TableRecord> tables;
  std::atomic<std::uint64_t> loaded{0};
};

// A table's bytes, counted against the budget until HarfBuzz lets go of them.
struct HeldTable {
  PreviewMemory* memory;
  std::size_t length;
  char* bytes;
};

// Gives back the length that was taken, not the bytes actually read, so the budget balances even
// after a short read.
void release_table(void* data) {
  auto* held = static_cast<HeldTable*>(data);
  std::free(held->bytes);
  held->memory->give(held->length);
  delete held;
}

// What HarfBuzz may load of one face: real faces need a few MiB at most (the outline table only for
// a variable face without HVAR); a hostile directory pointing every table at a huge extent gets
// empty tables past this.
constexpr std::uint64_t kShapingBytes = std::uint64_t(48) << 20;

hb_blob_t* reference_table(hb_face_t*, hb_tag_t tag, void* data) {
  auto* source = static_cast<ShapingSource*>(data);
  for (const TableRecord& table : source->tables) {
    if (table.tag != tag) continue;
    const std::size_t length = static_cast<std::size_t>(std::min(table.length, source->file->size() - table.offset));
    // Atomic because threads sharing the face may ask for tables at once. With 40 MiB already
    // counted, a 10 MiB table makes 50 and is refused.
    if (source->loaded.fetch_add(length) + length > kShapingBytes) return hb_blob_get_empty();
    if (!source->memory->take(length)) return hb_blob_get_empty();
    auto* bytes = static_cast<char*>(std::malloc(std::max<std::size_t>(length, 1)));
    if (!bytes) {
      source->memory->give(length);
      return hb_blob_get_empty();
    }
    const std::size_t got = source->file->read(table.offset, reinterpret_cast<unsigned char*>(bytes), length);
    // HarfBuzz calls the release function even when it makes no blob, for instance when nothing
    // could be read, so the bytes and their budget are returned either way.
    return hb_blob_create(bytes, static_cast<unsigned>(got), HB_MEMORY_MODE_WRITABLE, new HeldTable{source->memory, length, bytes},
                          release_table);
  }
  return hb_blob_get_empty();
}

}  // namespace

FontFile::Indexed& FontFile::indexed(unsigned index) const {
  auto found = m_indexed.find(index);
  if (found != m_indexed.end()) return found->second;
  // A collection asked for face after face keeps only the recent ones; faces handed out live on.
  if (m_indexed.size() >= 32) {
    for (auto& [i, entry] : m_indexed) hb_face_destroy(entry.shaping);
    m_indexed.clear();
  }
  // The reference is good only while the mutex is held, since a later call may clear the map.
  Indexed& entry = m_indexed[index];
  entry.tables = face_tables(reader(), size(), index);
  return entry;
}

std::vector<TableRecord> FontFile::tables(unsigned index) const {
  std::lock_guard lock(m_mutex);
  return indexed(index).tables;
}

hb_face_t* FontFile::shaping_face(unsigned index) const {
  std::lock_guard lock(m_mutex);
  Indexed& entry = indexed(index);
  if (!entry.shaping) {
    // The face owns its ShapingSource and deletes it when its last reference goes, which may be
    // after this cache entry is dropped.
    entry.shaping = hb_face_create_for_tables(reference_table, new ShapingSource{this, &m_memory, entry.tables, {}},
                                              [](void* data) { delete static_cast<ShapingSource*>(data); });
    hb_face_set_index(entry.shaping, index);
  }
  // The cache keeps its own reference, so eviction never destroys a face a caller still holds.
  return hb_face_reference(entry.shaping);
}

}  // namespace glyphary
