/*
 * Draws a request in up to two attempts. The first opens the named face, sizes it and composes the
 * text with it; if any of that fails, the reason is logged and the failed text is composed with
 * sans-serif in the face's place. Composing picks a font for each character, shapes the line,
 * places or cuts it, and rasterises the glyphs. Glyphs carry plain pointers to their faces, so the
 * shared pointers are held until rasterising is done.
 */
#include "preview/preview_renderer.h"

#include <algorithm>
#include <cstdio>
#include <expected>

#include "preview/ellipsis_cut.h"
#include "preview/glyph_raster.h"
#include "preview/preview_box.h"
#include "preview/preview_text.h"

namespace glyphary {

PreviewRenderer::PreviewRenderer(FontFileTable& files, FallbackFonts& fallback) : m_files(files), m_faces(files, fallback) {}

CoverageImage PreviewRenderer::draw(const PreviewRequest& request, const std::shared_ptr<FontFile>& file) {
  const double pixels = request.size * request.ratio;
  std::expected<std::shared_ptr<PreviewFace>, std::string> face = std::unexpected("文件无法打开");
  // The budget is shared, so a refusal on another thread can also raise this count; the cost is
  // one needless retry.
  const std::uint64_t refused = m_files.memory().refusals();
  if (file) face = m_faces.named(file, request.ps);
  if (file && !face && m_files.memory().refusals() != refused) {
    // Short of memory rather than broken: this thread's other faces make room, and it is tried once more.
    m_faces.clear();
    face = m_faces.named(file, request.ps);
  }
  if (face) {
    if (auto sized = (*face)->set_size(pixels); !sized) face = std::unexpected(std::move(sized.error()));
  }

  std::shared_ptr<PreviewFace> sans = m_faces.sans_serif(pixels);

  if (face) {
    CoverageImage image;
    if (compose(PreviewText::of(request.text), *face, sans, request, image)) return image;
    face = std::unexpected("字形无法读取");
  }
  std::fprintf(stderr, "预览: %s (%s) 无法绘制，改用无衬线字体: %s\n", request.file.c_str(), request.ps.c_str(),
               face.error().c_str());
  // A fresh image, as the failed attempt may have left its own half drawn. With no sans-serif face
  // either, nothing is shaped and the box stays blank.
  CoverageImage image;
  compose(PreviewText::of(request.failed_text()), sans, sans, request, image);
  return image;
}

bool PreviewRenderer::compose(const PreviewText& preview, const std::shared_ptr<PreviewFace>& primary,
                              const std::shared_ptr<PreviewFace>& sans, const PreviewRequest& request, CoverageImage& image) {
  const PreviewBox box = PreviewBox::of(request.size, request.ratio);
  const double pixels = request.size * request.ratio;
  const std::u32string& text = preview.chars;
  // Each character's font: the face, else the sans-serif face that has it.
  std::vector<std::shared_ptr<PreviewFace>> in_use{primary, sans};
  std::vector<PreviewFace*> font_of(text.size(), primary.get());
  for (std::size_t i = 0; i < text.size() && primary; ++i) {
    const char32_t c = text[i];
    // A character that attaches to the one before takes its font, even if the primary face has it,
    // so the two are shaped together.
    if (i > 0 && attaches(c)) {
      font_of[i] = font_of[i - 1];
    } else if (!primary->has(c)) {
      // The sans-serif face at hand is tried before fontconfig is asked. If neither has the
      // character, it stays with the primary face.
      std::shared_ptr<PreviewFace> other = sans && sans->has(c) ? sans : m_faces.for_char(c, pixels);
      if (other) {
        font_of[i] = other.get();
        // Held here because a text may need more faces than the open list keeps.
        in_use.push_back(std::move(other));
      }
    }
  }

  // Shaped in the text's order; laid out on the screen in the bidi algorithm's order, or, too wide
  // for the line, cut by the text's order first.
  const ShapedLine line = primary ? m_shaper.shape(text, font_of, FT_Pos(kPreviewMaxWidth) * 64) : ShapedLine();
  const FT_Pos natural = line.width(line.end());
  image.height = box.height;
  // Rounded up to whole pixels: 650 in 26.6 is a little over 10, so the image is 11 wide. Empty
  // text still gets one pixel.
  image.width = static_cast<int>(std::clamp<FT_Pos>((natural + 63) / 64, 1, kPreviewMaxWidth));
  std::vector<PlacedGlyph> glyphs;
  Ellipsis ellipsis;
  // The line is cut when shaping stopped early, when the text was already shortened, or when it is
  // too wide; a width of 0 turns cutting off.
  if (primary && request.width > 0 && (!line.whole || preview.cut || image.width > request.width)) {
    ellipsis = Ellipsis::of(primary, sans, pixels, m_faces, m_shaper);
    image.width = cut_line(line, ellipsis, request.width, glyphs);
  } else {
    glyphs = line.place(line.end(), 0);
  }
  image.coverage.assign(std::size_t(image.width) * image.height, 0);
  return rasterise(m_faces.library(), glyphs, primary.get(), box.baseline, image);
}

}  // namespace glyphary
