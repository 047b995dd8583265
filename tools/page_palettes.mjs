#!/usr/bin/env node
// The host's palettes for the page's schemes 2 (dark) and 4 (light), kept in client/palettes.json
// and written as CSS here alone: the host script gets the style text as one line (`const
// PALETTE_CSS = "...";`, the ORDER entry "@palettes") and the window, which lays the same text over
// the page before its first frame, a generated header.
//   node tools/page_palettes.mjs <repo> <generated-header>
import fs from 'node:fs';
import path from 'node:path';

import { writeHeaderWhenRun } from './generated_header.mjs';

export const PALETTES_FILE = 'client/palettes.json';

export function palettes(repo) {
  return JSON.parse(fs.readFileSync(path.join(repo, PALETTES_FILE), 'utf8'));
}

// `:root[...]` outranks the panel's own `html[...]` rules whatever the order of the sheets.
export function paletteCss(repo) {
  return Object.entries(palettes(repo))
    .map(([scheme, vars]) => `:root[data-t="${scheme}"] {` + Object.entries(vars).map(([k, v]) => `${k}:${v};`).join('') + '}')
    .join('\n');
}

export function paletteCssLine(repo) {
  return `const PALETTE_CSS = ${JSON.stringify(paletteCss(repo))};`;
}

export function palettesHeader(repo) {
  const table = palettes(repo);
  const text = (value) => JSON.stringify(value);
  return `#pragma once
// Generated from ${PALETTES_FILE} by tools/page_palettes.mjs; the host script carries the same text.
namespace glyphary {

// The palettes as the host's style sheet lays them over the page.
inline constexpr const char* kPagePaletteCss = ${text(paletteCss(repo))};
// The page's background in the dark (2) and the light (4) scheme.
inline constexpr const char* kPageDarkBackground = ${text(table['2']['--bg'])};
inline constexpr const char* kPageLightBackground = ${text(table['4']['--bg'])};

}  // namespace glyphary
`;
}

writeHeaderWhenRun(import.meta.url, palettesHeader);
