#!/usr/bin/env node
// The preview constants both sides read: src/preview/preview_constants.json, given to the page as
// one line of the panel script (`const PREVIEW = {...};`, the ORDER entry "@preview") and to the
// native side as a generated header.
//   node tools/preview_constants.mjs <repo> <generated-header>
import fs from 'node:fs';
import path from 'node:path';

import { writeHeaderWhenRun } from './generated_header.mjs';

export const PREVIEW_CONSTANTS = 'src/preview/preview_constants.json';

export function previewConstants(repo) {
  return JSON.parse(fs.readFileSync(path.join(repo, PREVIEW_CONSTANTS), 'utf8'));
}

export function previewConstantsLine(repo) {
  return `const PREVIEW = Object.freeze(${JSON.stringify(previewConstants(repo))});`;
}

export function previewConstantsHeader(repo) {
  const c = previewConstants(repo);
  const number = (value) => (Number.isInteger(value) ? `${value}.0` : String(value));
  return `#pragma once
// Generated from ${PREVIEW_CONSTANTS} by tools/preview_constants.mjs; the page reads the same table.
#include <cstddef>

namespace glyphary {

// A preview box is this many times the size high.
inline constexpr double kPreviewLineHeight = ${number(c.lineHeight)};
// Sizes in CSS pixels and device pixel ratios a query may ask for; others are clamped.
inline constexpr int kPreviewSizeMin = ${c.sizeMin};
inline constexpr int kPreviewSizeMax = ${c.sizeMax};
inline constexpr double kPreviewRatioMin = ${number(c.ratioMin)};
inline constexpr double kPreviewRatioMax = ${number(c.ratioMax)};
// Images are never wider than this (the run is cut, not scaled).
inline constexpr int kPreviewMaxWidth = ${c.widthMax};
// Code points of a text laid out: far more than the preview field's 60 and any family name a line
// shows, so the line's width cuts a long name, with its ellipsis. The page sends one more, so a
// longer text is known to go on.
inline constexpr std::size_t kPreviewMaxChars = ${c.textMax};
// The response header that gives a drawn image's width in pixels.
inline constexpr const char* kPreviewWidthHeaderName = ${JSON.stringify(c.widthHeader)};

}  // namespace glyphary
`;
}

writeHeaderWhenRun(import.meta.url, previewConstantsHeader);
