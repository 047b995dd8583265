#include "preview/preview_renderer.h"

#include <fcntl.h>
#include <ft2build.h>
#include <hb-ot.h>
#include <hb.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <expected>
#include <cstdio>

#include "platform/unique_fd.h"
#include "platform/utf8.h"

namespace glyphary {
namespace {

// Faces kept open per drawing thread, fallback faces included.
constexpr std::size_t kOpenFaces = 8;

// The UTF-8 text (already checked valid) as code points, cut to the preview's length; control
// characters draw as spaces, as the page's single line shows them.
std::u32string preview_chars(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size() && out.size() < kPreviewMaxChars;) {
    char32_t c = next_code_point(text, i);
    if (c < 0x20 || c == 0x7F) c = U' ';
    out += c;
  }
  return out;
}

// Marks, joiners and variation selectors stay in the font of the character they follow.
bool attaches(char32_t c) {
  if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
      return true;
    default:
      return false;
  }
}

struct Canvas {
  CoverageImage* image;
  int baseline;
};

// Spans arrive in outline coordinates (y up, 0 at the baseline), already clipped to the image.
void blend_spans(int y, int count, const FT_Span* spans, void* user) {
  auto* canvas = static_cast<Canvas*>(user);
  const int row = canvas->baseline - 1 - y;
  if (row < 0 || row >= canvas->image->height) return;
  std::uint8_t* line = canvas->image->coverage.data() + std::size_t(row) * canvas->image->width;
  for (int i = 0; i < count; ++i) {
    const int from = std::max(0, int(spans[i].x));
    const int to = std::min(canvas->image->width, int(spans[i].x) + int(spans[i].len));
    const unsigned a = spans[i].coverage;
    for (int x = from; x < to; ++x) line[x] = static_cast<std::uint8_t>(line[x] + a - line[x] * a / 255);
  }
}

}  // namespace

PreviewBox preview_box(int size, double ratio) {
  return PreviewBox{static_cast<int>(std::lround(size * kPreviewLineHeight * ratio)), static_cast<int>(std::lround(1.03 * size * ratio))};
}

// FreeType with its allocations counted against the renderer's budget: a face whose tables ask
// for more than is left fails to open instead of taking the memory.
struct PreviewRenderer::Library {
  FT_MemoryRec_ memory{};
  FT_Library ft = nullptr;
  hb_buffer_t* buffer = hb_buffer_create();
  explicit Library(PreviewMemory& budget) {
    memory.user = &budget;
    memory.alloc = [](FT_Memory m, long size) { return PreviewMemory::allocate(*static_cast<PreviewMemory*>(m->user), size); };
    memory.free = [](FT_Memory m, void* block) { PreviewMemory::release(*static_cast<PreviewMemory*>(m->user), block); };
    memory.realloc = [](FT_Memory m, long, long size, void* block) {
      return PreviewMemory::reallocate(*static_cast<PreviewMemory*>(m->user), block, size);
    };
    if (FT_New_Library(&memory, &ft) != 0) {
      ft = nullptr;
      return;
    }
    FT_Add_Default_Modules(ft);
    FT_Set_Default_Properties(ft);
  }
  ~Library() {
    hb_buffer_destroy(buffer);
    if (ft) FT_Done_Library(ft);
  }
};

namespace {

// The recent blocks of a face's file: FreeType reads a glyph's outline at a time, and reads near
// each other (one font's glyphs for one text) come from memory instead of a system call each.
class BlockReader {
 public:
  explicit BlockReader(const FontFile& file) : m_file(file) {}
  unsigned long read(unsigned long offset, unsigned char* out, unsigned long count) {
    if (count > kBlock) return static_cast<unsigned long>(m_file.read(offset, out, count));
    unsigned long done = 0;
    while (done < count) {
      const std::uint64_t at = offset + done;
      const Block& block = load(at / kBlock);
      const std::size_t inside = at % kBlock;
      if (inside >= block.bytes.size()) break;  // the end of the file
      const std::size_t n = std::min<std::size_t>(count - done, block.bytes.size() - inside);
      std::copy_n(block.bytes.data() + inside, n, out + done);
      done += n;
    }
    return done;
  }

 private:
  static constexpr std::size_t kBlock = 16 * 1024;
  static constexpr std::size_t kBlocks = 8;
  struct Block {
    std::uint64_t index = UINT64_MAX;
    std::uint64_t used = 0;
    std::vector<unsigned char> bytes;
  };
  const Block& load(std::uint64_t index) {
    Block* oldest = &m_blocks[0];
    for (Block& block : m_blocks) {
      if (block.index == index) {
        block.used = ++m_clock;
        return block;
      }
      if (block.used < oldest->used) oldest = &block;
    }
    oldest->bytes.resize(kBlock);
    oldest->bytes.resize(m_file.read(index * kBlock, oldest->bytes.data(), kBlock));
    oldest->index = index;
    oldest->used = ++m_clock;
    return *oldest;
  }

  const FontFile& m_file;
  std::array<Block, kBlocks> m_blocks;
  std::uint64_t m_clock = 0;
};

unsigned long read_stream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  auto* reader = static_cast<BlockReader*>(stream->descriptor.pointer);
  if (count == 0) return offset > stream->size ? 1 : 0;  // a seek: non-zero is an error
  return reader->read(offset, buffer, count);
}

}  // namespace

// FreeType's face for drawing outlines. The faces of a collection that share their outline tables
// (the regional faces of a CJK collection) share one, opened once.
struct PreviewRenderer::Outlines {
  std::string key;
  std::shared_ptr<FontFile> file;
  std::unique_ptr<BlockReader> reader;
  FT_StreamRec stream{};
  FT_Face ft = nullptr;
  FT_F26Dot6 char_size = 0;

  ~Outlines() {
    if (ft) FT_Done_Face(ft);
  }
};

// One face as the page names it: HarfBuzz shapes with the face's own tables (its cmap and
// substitutions), FreeType draws the glyphs it chooses.
struct PreviewRenderer::Face {
  std::string key;
  std::shared_ptr<FontFile> file;  // outlives the HarfBuzz face, which reads from it
  std::shared_ptr<Outlines> outlines;
  hb_font_t* hb = nullptr;
  FT_F26Dot6 char_size = 0;

  ~Face() {
    if (hb) hb_font_destroy(hb);
  }
  bool has(char32_t c) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(hb, c, &glyph) && glyph != 0;
  }
};

struct PreviewRenderer::Glyph {
  Face* face;
  unsigned id;
  FT_Pos x, y;  // origin in 26.6 device pixels; y up from the baseline
  FT_Pos pen = 0;              // the pen before this glyph, its offset left out
  bool starts_cluster = true;  // a run may be cut before this glyph
};

PreviewRenderer::PreviewRenderer(FontFileTable& files, FallbackFonts& fallback)
    : m_files(files), m_fallback(fallback), m_library(std::make_unique<Library>(files.memory())) {}

PreviewRenderer::~PreviewRenderer() {
  m_recent.clear();
  m_outlines.clear();
}

std::shared_ptr<PreviewRenderer::Face> PreviewRenderer::recent(const std::string& key) {
  auto found = std::find_if(m_recent.begin(), m_recent.end(), [&](const auto& face) { return face->key == key; });
  if (found == m_recent.end()) return nullptr;
  std::rotate(m_recent.begin(), found, found + 1);
  return m_recent.front();
}

void PreviewRenderer::remember(std::shared_ptr<Face> face) {
  m_recent.insert(m_recent.begin(), std::move(face));
  if (m_recent.size() > kOpenFaces) m_recent.pop_back();
}

namespace {

constexpr std::uint32_t kHead = 0x68656164;  // "head"

// The tables FreeType's outlines and their placement come from: faces of one file that share all
// of them (and the same head fields) draw every glyph alike.
bool outline_table(std::uint32_t tag) {
  static constexpr const char* kTags[] = {"CFF ", "CFF2", "glyf", "loca", "maxp", "hhea",
                                          "hmtx", "fvar", "gvar", "avar", "HVAR"};
  for (const char* t : kTags)
    if (tag == ((std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
                (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint8_t(t[3])))
      return true;
  return false;
}

}  // namespace

std::expected<std::shared_ptr<PreviewRenderer::Outlines>, std::string> PreviewRenderer::outlines_for(
    const std::shared_ptr<FontFile>& file, unsigned index, const std::vector<std::int32_t>& coords) {
  std::string key = file->identity().key();
  for (const TableRecord& table : file->tables(index)) {
    if (outline_table(table.tag)) {
      key += "|" + std::to_string(table.tag) + ":" + std::to_string(table.offset) + ":" + std::to_string(table.length);
    } else if (table.tag == kHead) {
      // Each face of a collection has a head of its own (dates, checksums); what drawing takes from
      // it is its flags, units per em and glyph-location format.
      unsigned char head[54] = {};
      file->read(table.offset, head, sizeof head);
      key += "|head:";
      for (int at : {16, 17, 18, 19, 50, 51}) key += std::to_string(head[at]) + ".";
    }
  }
  key += "@";
  for (std::int32_t c : coords) key += std::to_string(c) + ",";
  auto found = std::find_if(m_outlines.begin(), m_outlines.end(), [&](const auto& o) { return o->key == key; });
  if (found != m_outlines.end()) {
    std::rotate(m_outlines.begin(), found, found + 1);
    return m_outlines.front();
  }
  if (!m_library->ft) return std::unexpected("FreeType 无法启动");
  auto outlines = std::make_shared<Outlines>();
  outlines->key = key;
  outlines->file = file;
  outlines->reader = std::make_unique<BlockReader>(*file);
  outlines->stream.size = static_cast<unsigned long>(file->size());
  outlines->stream.descriptor.pointer = outlines->reader.get();
  outlines->stream.read = read_stream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &outlines->stream;
  if (FT_Open_Face(m_library->ft, &args, static_cast<FT_Long>(index), &outlines->ft) != 0) {
    outlines->ft = nullptr;
    return std::unexpected("无法读取字体文件");
  }
  if (outlines->ft->num_glyphs <= 0) return std::unexpected("字体中没有字形");
  if (!FT_IS_SCALABLE(outlines->ft)) return std::unexpected("不是轮廓字体");
  if (!coords.empty()) {
    std::vector<FT_Fixed> design(coords.begin(), coords.end());
    if (!FT_HAS_MULTIPLE_MASTERS(outlines->ft) ||
        FT_Set_Var_Design_Coordinates(outlines->ft, static_cast<FT_UInt>(design.size()), design.data()) != 0)
      return std::unexpected("无法设置可变字体的实例");
  }
  m_outlines.insert(m_outlines.begin(), outlines);
  if (m_outlines.size() > kOpenFaces) m_outlines.pop_back();
  return outlines;
}

std::expected<std::shared_ptr<PreviewRenderer::Face>, std::string> PreviewRenderer::open_face(
    const std::shared_ptr<FontFile>& file, unsigned index, const std::vector<std::int32_t>& coords, const std::string& key) {
  auto outlines = outlines_for(file, index, coords);
  if (!outlines) return std::unexpected(std::move(outlines.error()));
  auto face = std::make_shared<Face>();
  face->key = key;
  face->file = file;
  face->outlines = std::move(*outlines);
  hb_face_t* shaping = file->shaping_face(index);
  face->hb = hb_font_create(shaping);
  hb_face_destroy(shaping);
  if (!coords.empty()) {
    std::vector<float> design;
    for (std::int32_t c : coords) design.push_back(static_cast<float>(c / 65536.0));
    hb_font_set_var_coords_design(face->hb, design.data(), static_cast<unsigned>(design.size()));
  }
  remember(face);
  return face;
}

std::expected<std::shared_ptr<PreviewRenderer::Face>, std::string> PreviewRenderer::named_face(
    const std::shared_ptr<FontFile>& file, const std::string& ps) {
  const std::string key = file->identity().key() + "/" + ps;
  if (auto face = recent(key)) return face;
  auto named = file->find_face(ps);
  if (!named) return std::unexpected("文件中没有这个 PostScript 名称");
  return open_face(file, named->index, named->coords, key);
}

std::shared_ptr<PreviewRenderer::Face> PreviewRenderer::fallback_face(const FallbackFace& where) {
  const std::string path_key = "fallback:" + where.path + "#" + std::to_string(where.index);
  if (auto face = recent(path_key)) return face;
  UniqueFd fd(::open(where.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st;
  if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return open_face(m_files.adopt(std::move(fd), st, where.path), where.index, {}, path_key).value_or(nullptr);
}

std::expected<void, std::string> PreviewRenderer::set_size(Face& face, double pixels) {
  const FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(pixels * 64));
  Outlines& outlines = *face.outlines;
  if (outlines.char_size != size) {
    if (FT_Set_Char_Size(outlines.ft, size, size, 72, 72) != 0) return std::unexpected("无法设置字号");
    outlines.char_size = size;
  }
  if (face.char_size != size) {
    // HarfBuzz places glyphs at FreeType's own scale (which may round the size to whole pixels),
    // so each glyph's outline lands where its advance says.
    const FT_Size_Metrics& metrics = outlines.ft->size->metrics;
    const std::uint64_t upem = outlines.ft->units_per_EM;
    hb_font_set_scale(face.hb, static_cast<int>((std::uint64_t(metrics.x_scale) * upem + 0x8000) >> 16),
                      static_cast<int>((std::uint64_t(metrics.y_scale) * upem + 0x8000) >> 16));
    face.char_size = size;
  }
  return {};
}

CoverageImage PreviewRenderer::draw(const PreviewRequest& request, const std::shared_ptr<FontFile>& file) {
  const double pixels = request.size * request.ratio;
  std::expected<std::shared_ptr<Face>, std::string> face = std::unexpected("文件无法打开");
  const std::uint64_t refused = m_files.memory().refusals();
  if (file) face = named_face(file, request.ps);
  if (file && !face && m_files.memory().refusals() != refused) {
    // Short of memory rather than broken: this thread's other faces make room, and it is tried once more.
    m_recent.clear();
    m_outlines.clear();
    face = named_face(file, request.ps);
  }
  if (face) {
    if (auto sized = set_size(**face, pixels); !sized) face = std::unexpected(std::move(sized.error()));
  }

  std::shared_ptr<Face> sans;
  if (auto where = m_fallback.sans_serif()) sans = fallback_face(*where);
  if (sans && !set_size(*sans, pixels)) sans = nullptr;

  if (face) {
    CoverageImage image;
    if (compose(preview_chars(request.text), *face, sans, request, image)) return image;
    face = std::unexpected("字形无法读取");
  }
  std::fprintf(stderr, "预览: %s (%s) 无法绘制，改用无衬线字体: %s\n", request.file.c_str(), request.ps.c_str(),
               face.error().c_str());
  CoverageImage image;
  compose(preview_chars(request.failed_text()), sans, sans, request, image);
  return image;
}

bool PreviewRenderer::shape(const std::u32string& text, std::size_t start, std::size_t end, Face& face, FT_Pos& pen,
                            FT_Pos limit, std::vector<Glyph>& glyphs) {
  hb_buffer_t* buffer = m_library->buffer;
  hb_buffer_reset(buffer);
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<unsigned>(start), static_cast<int>(end - start));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face.hb, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  for (unsigned g = 0; g < count; ++g) {
    if (pen >= limit) return false;
    // HarfBuzz gives a ligature and a character with its marks one cluster.
    const bool starts = g == 0 || info[g].cluster != info[g - 1].cluster;
    glyphs.push_back(Glyph{&face, info[g].codepoint, pen + pos[g].x_offset, pos[g].y_offset, pen, starts});
    pen += pos[g].x_advance;
  }
  return true;
}

std::vector<PreviewRenderer::Glyph> PreviewRenderer::ellipsis(const std::shared_ptr<Face>& primary,
                                                               const std::shared_ptr<Face>& sans, double pixels,
                                                               std::vector<std::shared_ptr<Face>>& in_use,
                                                               FT_Pos& advance, FT_Pos& reach) {
  // The face's own ellipsis, else three of its full stops, else the one sans-serif draws.
  std::shared_ptr<Face> face = primary;
  std::u32string text = U"\u2026";
  if (!primary->has(U'\u2026')) {
    if (primary->has(U'.')) {
      text = U"...";
    } else if (sans && sans->has(U'\u2026')) {
      face = sans;
    } else if (auto where = m_fallback.for_char(U'\u2026')) {
      face = fallback_face(*where);
      if (face && !set_size(*face, pixels)) face = nullptr;
      if (face) in_use.push_back(face);
    }
  }
  std::vector<Glyph> glyphs;
  advance = reach = 0;
  if (!face) return glyphs;
  shape(text, 0, text.size(), *face, advance, FT_Pos(kPreviewMaxWidth) * 64, glyphs);
  reach = advance;
  // Its ink may reach past its advance; the image must hold all of it.
  FT_Face ft = face->outlines->ft;
  for (const Glyph& glyph : glyphs) {
    if (FT_Load_Glyph(ft, glyph.id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      continue;
    FT_BBox ink;
    FT_Outline_Get_CBox(&ft->glyph->outline, &ink);
    if (ink.xMax > ink.xMin) reach = std::max(reach, glyph.x + ink.xMax);
  }
  return glyphs;
}

bool PreviewRenderer::compose(const std::u32string& text, const std::shared_ptr<Face>& primary,
                              const std::shared_ptr<Face>& sans, const PreviewRequest& request, CoverageImage& image) {
  const PreviewBox box = preview_box(request.size, request.ratio);
  const double pixels = request.size * request.ratio;
  // Each character's font: the face, else the sans-serif face that has it.
  std::vector<std::shared_ptr<Face>> in_use{primary, sans};
  std::vector<Face*> font_of(text.size(), primary.get());
  for (std::size_t i = 0; i < text.size() && primary; ++i) {
    const char32_t c = text[i];
    if (i > 0 && attaches(c)) {
      font_of[i] = font_of[i - 1];
    } else if (!primary->has(c)) {
      std::shared_ptr<Face> other;
      if (sans && sans->has(c)) {
        other = sans;
      } else if (auto where = m_fallback.for_char(c)) {
        other = fallback_face(*where);
        if (other && !set_size(*other, pixels)) other = nullptr;
      }
      if (other) {
        font_of[i] = other.get();
        in_use.push_back(std::move(other));
      }
    }
  }

  // Shaped run by run, each run in its own font, on one baseline.
  std::vector<Glyph> glyphs;
  FT_Pos pen = 0;
  const FT_Pos limit = FT_Pos(kPreviewMaxWidth) * 64;
  bool whole = true;  // every glyph of the text is in `glyphs`
  for (std::size_t start = 0; start < text.size() && primary;) {
    if (pen >= limit) {
      whole = false;
      break;
    }
    std::size_t end = start + 1;
    while (end < text.size() && font_of[end] == font_of[start]) ++end;
    whole = shape(text, start, end, *font_of[start], pen, limit, glyphs) && whole;
    start = end;
  }

  image.height = box.height;
  image.width = static_cast<int>(std::clamp<FT_Pos>((pen + 63) / 64, 1, kPreviewMaxWidth));
  if (request.width > 0 && (!whole || image.width > request.width)) {
    // Too wide for the line: cut before the last cluster that leaves room for an ellipsis, so no
    // glyph is ever drawn in part.
    FT_Pos advance = 0, reach = 0;
    std::vector<Glyph> ellipsis = this->ellipsis(primary, sans, pixels, in_use, advance, reach);
    const FT_Pos room = FT_Pos(request.width) * 64;
    std::size_t keep = 0;
    for (std::size_t k = 0; k < glyphs.size(); ++k)
      if (glyphs[k].starts_cluster && glyphs[k].pen + reach <= room) keep = k;
    const FT_Pos at = keep < glyphs.size() ? glyphs[keep].pen : 0;
    glyphs.resize(keep);
    if (at + reach <= room) {
      for (Glyph glyph : ellipsis) {
        glyph.x += at;
        glyphs.push_back(glyph);
      }
      image.width = static_cast<int>(std::clamp<FT_Pos>((at + reach + 63) / 64, 1, request.width));
    } else {
      image.width = request.width;  // not even the ellipsis fits: nothing is drawn
    }
  }
  image.coverage.assign(std::size_t(image.width) * image.height, 0);
  Canvas canvas{&image, box.baseline};
  FT_Raster_Params params{};
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = blend_spans;
  params.user = &canvas;
  // The raster works in whole pixels of outline space: x right, y up from the baseline.
  params.clip_box = FT_BBox{0, box.baseline - box.height, image.width, box.baseline};
  for (const Glyph& glyph : glyphs) {
    FT_Face ft = glyph.face->outlines->ft;
    // A glyph of the face that cannot be read means a broken face, not a blank in the preview.
    if (FT_Load_Glyph(ft, glyph.id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
      if (glyph.face == primary.get()) return false;
      continue;
    }
    if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    FT_Outline_Translate(&ft->glyph->outline, glyph.x, glyph.y);
    if (FT_Outline_Render(m_library->ft, &ft->glyph->outline, &params) != 0 && glyph.face == primary.get()) return false;
  }
  return true;
}

}  // namespace glyphary
