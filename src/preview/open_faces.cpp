/*
 * Opens faces on demand and keeps them in two lists: FreeType outline faces under a key of what
 * they draw from, and preview faces, which pair an outline face with a HarfBuzz font, under the
 * name or fallback path they were asked for by. A request looks in the preview list first; on a
 * miss, open looks for outlines it can share before it opens any. A preview face holds a shared
 * pointer to its outlines, so they outlast their own place in the list.
 */
#include "preview/open_faces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace glyphary {
namespace {

// Faces kept open per drawing thread, fallback faces included.
constexpr std::size_t kOpenFaces = 8;

}  // namespace

OpenFaces::OpenFaces(FontFileTable& files, FallbackFonts& fallback)
    : m_files(files), m_fallback(fallback), m_library(files.memory()), m_outlines(kOpenFaces), m_faces(kOpenFaces) {}

// A face still held elsewhere must be let go before this object dies, because its FreeType face
// belongs to m_library.
OpenFaces::~OpenFaces() { clear(); }

void OpenFaces::clear() {
  m_faces.clear();
  m_outlines.clear();
}

std::expected<std::shared_ptr<PreviewFace>, std::string> OpenFaces::open(const std::shared_ptr<FontFile>& file, unsigned index,
                                                                        const std::vector<std::int32_t>& coords,
                                                                        const std::string& key) {
  const std::string outline_key = OutlineFace::key_for(*file, index, coords);
  std::shared_ptr<OutlineFace> outlines = m_outlines.find(outline_key);
  if (!outlines) {
    auto opened = OutlineFace::open(m_library.get(), file, index, coords, outline_key);
    if (!opened) return std::unexpected(std::move(opened.error()));
    outlines = std::move(*opened);
    m_outlines.add(outlines);
  }
  auto face = std::make_shared<PreviewFace>();
  face->key = key;
  face->file = file;
  face->outlines = std::move(outlines);
  hb_face_t* shaping = file->shaping_face(index);
  face->hb = hb_font_create(shaping);
  // The HarfBuzz font holds its own reference to the face, so this one is dropped.
  hb_face_destroy(shaping);
  if (!coords.empty()) {
    std::vector<float> design;
    // HarfBuzz takes design coordinates as floats: 26214400 in 16.16 becomes 400.
    for (std::int32_t c : coords) design.push_back(static_cast<float>(c / 65536.0));
    hb_font_set_var_coords_design(face->hb, design.data(), static_cast<unsigned>(design.size()));
  }
  m_faces.add(face);
  return face;
}

std::expected<std::shared_ptr<PreviewFace>, std::string> OpenFaces::named(const std::shared_ptr<FontFile>& file,
                                                                         const std::string& ps) {
  const std::string key = file->identity().key() + "/" + ps;
  if (auto face = m_faces.find(key)) return face;
  auto named = file->find_face(ps);
  if (!named) return std::unexpected("文件中没有这个 PostScript 名称");
  return open(file, named->index, file->coordinates(*named), key);
}

std::shared_ptr<PreviewFace> OpenFaces::fallback(const std::optional<FallbackFace>& where, double pixels) {
  if (!where) return nullptr;
  const std::string key = "fallback:" + where->path + "#" + std::to_string(where->index);
  std::shared_ptr<PreviewFace> face = m_faces.find(key);
  if (!face) {
    // O_NONBLOCK keeps the open from waiting on a FIFO; the check below then turns away whatever
    // is not a regular file.
    UniqueFd fd(::open(where->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    face = open(m_files.adopt(std::move(fd), st, where->path), where->index, {}, key).value_or(nullptr);
  }
  // Set on each call, since a kept face may have been left at another size.
  if (face && !face->set_size(pixels)) return nullptr;
  return face;
}

std::shared_ptr<PreviewFace> OpenFaces::sans_serif(double pixels) { return fallback(m_fallback.sans_serif(), pixels); }

std::shared_ptr<PreviewFace> OpenFaces::for_char(char32_t c, double pixels) { return fallback(m_fallback.for_char(c), pixels); }

}  // namespace glyphary
