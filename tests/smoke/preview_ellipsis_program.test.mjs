// A long preview text ends in an ellipsis before the row's buttons, in the real program under Xvfb:
// at the sizes 22, 36 and 48, at scale 1 and 2 (GDK_SCALE), in the light and the dark theme, on the
// rows of the DejaVu families (one of them starred, so its star shows where the line must end) and
// on the style lines of DejaVu Sans expanded, and on the rows of the Noto Sans CJK collection's
// regional faces. For every line in view:
// - its image is the one native-driver draws for the same query, and no wider than the width the
//   query gave, nor than the line;
// - the image's last ink is the face's ellipsis: its last three runs of inked columns have the
//   widths and gaps of the ellipsis drawn alone, so no glyph is cut and no sliver of one shows;
// - on the screen the line shows that image, pixel for pixel after the colours are taken out, and
//   no ink lies between its end and where the line ends (the buttons, or the style name).
// A short text that fits is drawn exactly as without a width. Pictures of the window in
// build/screenshots/ (preview-ellipsis-<theme>-<scale>x-<size>.png, -cjk-<size>.png and -fit.png).
// The page's origin on the screen (the window's frame lies around the web view) is found by moving
// the pointer to a known point over the page's head and reading where the page saw it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { pageSteps, startProgram, startXvfb, stepProbe, windowShot, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { grey, meanDiff, pngInfo } from '../support/preview_pixels.mjs';

const LONG = 'Glyphary 预览：The quick brown fox jumps over the lazy dog，永和九年岁在癸丑';
const SHORT = '永和 Ag';
const SIZES = [22, 36, 48];
const SEARCH = 'DejaVu';
// Then the regional faces of a CJK collection, each with its own ellipsis, back down the sizes.
const CJK = 'Noto Sans CJK';
const STEPS = [...SIZES.map((s) => `size-${s}`), ...[...SIZES].reverse().map((s) => `cjk-${s}`), 'fit'];
const STARRED = 'DejaVu Math TeX Gyre';
const EXPANDED = 'DejaVu Sans';
// The pointer's place on the screen, device pixels: over the page's head (the search field), inside
// the window at both scales, away from every row. Even, so it is a whole CSS pixel at 2×.
const POINTER = { 1: [160, 50], 2: [320, 100] };
const AWAY = [1900, 1780];
// A column of an image is inked when some pixel in it covers this much (of 255).
const INK = 64;

const cases = [1, 2].flatMap((scale) => ['light', 'dark'].map((theme) => ({ scale, theme })));

function probe(goDir) {
  return stepProbe(goDir, `
    const rows = () => [...document.querySelectorAll('#list .row')];
    const row = (id) => rows().find((r) => r.dataset.id === id);
    const lineEls = () => [...document.querySelectorAll('#list .pv, #list .sv')];
    const enter = (selector, text) => {
      const field = $(selector);
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    };
    // A toast fading in reads opacity 0 at first: its class tells it is shown.
    const hidden = (el) => !el || (!el.classList.contains('show') && getComputedStyle(el).opacity === '0');
    // The lines wholly inside the list's visible part and clear of any toast, each with its image.
    const lines = () => {
      const list = $('#list').getBoundingClientRect();
      return lineEls().filter((el) => {
        const r = el.getBoundingClientRect();
        return r.top >= list.top && r.bottom <= list.bottom;
      });
    };
    const drawn = (size, text) => until(() => {
      const els = lines();
      return els.length > 0 && els.every((el) => el.classList.contains('pm') && !el.classList.contains('pn') &&
        // Style lines at 0.72 × the size, as the page lays them out.
        new URLSearchParams(el.dataset.pv.slice(el.dataset.pv.lastIndexOf('&r='))).get('s') === String(el.classList.contains('sv') ? Math.round(size * 0.72) : size) &&
        el.dataset.pv.includes('&t=' + encodeURIComponent(text)));
    });
    const report = () => lines().map((el) => {
      const r = el.closest('.row');
      const acts = r.querySelector('.acts').getBoundingClientRect();
      const style = getComputedStyle(el);
      const isRow = el.classList.contains('pv');
      const box = rect(el);
      return {
        id: r.dataset.id + (isRow ? '' : ' / ' + el.nextElementSibling.textContent),
        kind: isRow ? 'row' : 'style',
        box,
        // Where the line's own room ends: a row's before its buttons' padding, a style line's at its box.
        end: box[0] + box[2] - parseFloat(style.paddingRight),
        // Blank beside the line, on its height: the background it sits on (the row's left padding,
        // or a style line's own).
        blank: isRow ? [r.getBoundingClientRect().left + 5, box[1] + 2] : [box[0] - 3, box[1] + 2],
        buttons: isRow ? acts.left : null,
        starred: !!r.querySelector('.acts .starred'),
        tx: style.backgroundColor,
        query: el.dataset.pv,
      };
    });

    if (!(await until(() => $('#loading').classList.contains('hide')))) throw new Error('the panel never booted');
    if ($('#tour').classList.contains('show')) {
      $('#tourSkip').click();
      if (!(await until(() => !$('#tour').classList.contains('show')))) throw new Error('the tour stayed');
    }
    let pointer = null;
    addEventListener('mousemove', (event) => { pointer = pointer || [event.clientX, event.clientY]; }, true);
    await step('pointer', {});
    if (!(await until(() => pointer))) throw new Error('the page never saw the pointer');
    await step('away', {});

    $('#sort').value = 'n';
    $('#sort').dispatchEvent(new Event('change', { bubbles: true }));
    enter('#pt', ${JSON.stringify(LONG)});
    enter('#q', ${JSON.stringify(SEARCH)});
    if (!(await until(() => row(${JSON.stringify(STARRED)}) && row(${JSON.stringify(EXPANDED)}) && rows().every((r) => r.dataset.id.includes(${JSON.stringify(SEARCH)})))))
      throw new Error('rows missing: ' + rows().map((r) => r.dataset.id));
    if (!(await until(() => lineEls().every((el) => el.dataset.pv.includes(${JSON.stringify('&t=' + encodeURIComponent(LONG))}))))) throw new Error('the preview text never reached the rows');
    // The library outlives each start: starred once, the family stays so.
    if (!row(${JSON.stringify(STARRED)}).querySelector('.acts .starred')) row(${JSON.stringify(STARRED)}).querySelector('[data-fav]').click();
    if (!(await until(() => row(${JSON.stringify(STARRED)}).querySelector('.acts .starred')))) throw new Error('the star never showed');
    row(${JSON.stringify(EXPANDED)}).querySelector('[data-open]').click();
    if (!(await until(() => row(${JSON.stringify(EXPANDED)}).querySelector('.styles .sv')))) throw new Error('the family never expanded');
    // Nothing over the lines in the pictures: no toast, no hover.
    if (!(await until(() => hidden($('#toast')) && hidden($('#cToast')) && !document.querySelector('body :hover')))) throw new Error('a toast or a hover stayed');

    const atSize = async (size, name) => {
      const slider = $('#fs');
      slider.value = String(size);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      if (!(await drawn(size, ${JSON.stringify(LONG)}))) throw new Error('no images at ' + size + ' px: ' + JSON.stringify(lines().map((el) => [el.className, el.dataset.pv])));
      await step(name, { dpr: devicePixelRatio, pointer, lines: report() });
    };
    for (const size of ${JSON.stringify(SIZES)}) await atSize(size, 'size-' + size);
    enter('#q', ${JSON.stringify(CJK)});
    if (!(await until(() => rows().length > 0 && rows().every((r) => r.dataset.id.includes(${JSON.stringify(CJK)})))))
      throw new Error('CJK rows missing: ' + rows().map((r) => r.dataset.id));
    for (const size of ${JSON.stringify([...SIZES].reverse())}) await atSize(size, 'cjk-' + size);
    enter('#pt', ${JSON.stringify(SHORT)});
    if (!(await drawn(${SIZES[0]}, ${JSON.stringify(SHORT)}))) throw new Error('no images of the short text');
    await step('fit', { dpr: devicePixelRatio, pointer, lines: report() });
`);
}

// A screenshot's 8-bit grey values, read once: {width, height, data}.
function greyShot(file) {
  const [width, height] = execFileSync('identify', ['-format', '%w %h', file]).toString().split(' ').map(Number);
  const data = execFileSync('convert', [file, '-colorspace', 'Gray', '-depth', '8', 'gray:-'], { maxBuffer: 1 << 28 });
  return { width, height, data };
}

// The grey values of a region of a shot, as rows of `width` bytes; a region past its edges is short.
function greys(shot, [x, y, width, height]) {
  if (x < 0 || y < 0 || x + width > shot.width || y + height > shot.height) return Buffer.alloc(0);
  const out = Buffer.alloc(width * height);
  for (let row = 0; row < height; row++) shot.data.copy(out, row * width, (y + row) * shot.width + x, (y + row) * shot.width + x + width);
  return out;
}

// The runs of inked columns of an image, [start, end) each, left to right.
function inkRuns({ width, height, alpha }) {
  const runs = [];
  let start = -1;
  for (let x = 0; x <= width; x++) {
    let inked = false;
    for (let y = 0; x < width && y < height && !inked; y++) inked = alpha[y * width + x] >= INK;
    if (inked && start < 0) start = x;
    if (!inked && start >= 0) {
      runs.push([start, x]);
      start = -1;
    }
  }
  return runs;
}

// The screen's coverage over an image's place, from (x, y) in device pixels: how far each pixel went
// from the background towards the text colour, 0..255.
function coverage(shot, x, y, size, bg, tx) {
  const g = greys(shot, [x, y, size.width, size.height]);
  assert.equal(g.length, size.width * size.height, `the image's place at ${x},${y} lies on the screen`);
  const out = new Uint8Array(g.length);
  for (let i = 0; i < g.length; i++) out[i] = Math.max(0, Math.min(255, Math.round(((g[i] - bg) / (tx - bg)) * 255)));
  return out;
}


const param = (query, name) => new URLSearchParams(query.slice(query.lastIndexOf('&r='))).get(name);
// The same face and size: the text replaced, and the width left out.
const withText = (query, text) => query.replace(/&t=[^&]*/, '&t=' + encodeURIComponent(text)).replace(/&w=\d+/, '');
const withoutWidth = (query) => query.replace(/&w=\d+/, '');

async function run({ x, sandbox, theme, scale }) {
  sandbox.writeSettings({ theme, dock: false });
  const goDir = sandbox.goFolder(`go-${theme}-${scale}`);
  const env = { ...sandbox.env, GDK_SCALE: String(scale) };
  const program = startProgram({ display: x.display, env, probe: probe(goDir) });
  const page = pageSteps(program, goDir, 240000);
  const seen = [];
  try {
    for (const expected of ['pointer', 'away', ...STEPS]) {
      const [name, data] = await page.next();
      assert.equal(name, expected);
      if (name === 'pointer') {
        xdotool(x.display, ['mousemove', ...POINTER[scale].map(String)]);
      } else if (name === 'away') {
        xdotool(x.display, ['mousemove', ...AWAY.map(String)]);
      } else {
        const picture = `preview-ellipsis-${theme}-${scale}x-${name.replace('size-', '')}`;
        windowShot(x.display, picture);
        // The whole screen, for the checks only: the page's origin in it is known.
        const screen = path.join(sandbox.tmp, `${picture}.png`);
        execFileSync('import', ['-display', x.display, '-window', 'root', screen]);
        seen.push({ name, ...data, shot: greyShot(screen) });
      }
      page.answer(name);
    }
  } finally {
    await program.stop();
  }
  return seen;
}

test('a long preview text ends in the face\'s ellipsis before the buttons; a short one is drawn whole', async () => {
  // A screen tall enough for the window at 2×.
  const x = await startXvfb({ screen: '1920x1800x24' });
  const sandbox = makeSandbox('preview-ellipsis-');
  const driver = startDriver({ env: sandbox.env });
  const images = new Map();
  const draw = async (query) => {
    if (!images.has(query)) {
      const answer = await driver.sendRaw(JSON.stringify({ id: query, preview: query }), query);
      assert.ok(answer.ok, JSON.stringify(answer));
      images.set(query, pngInfo(Buffer.from(answer.png, 'base64')));
    }
    return images.get(query);
  };
  try {
    for (const { scale, theme } of cases) {
      const steps = await run({ x, sandbox, theme, scale });
      for (const seen of steps) {
        const name = `${theme} ${scale}× ${seen.name}`;
        assert.equal(seen.dpr, scale, name);
        // The page's top left corner on the screen, device pixels.
        const origin = POINTER[scale].map((v, i) => v - Math.round(seen.pointer[i] * scale));
        const at = (cssX, cssY) => [origin[0] + Math.round(cssX * scale), origin[1] + Math.round(cssY * scale)];
        if (seen.name.startsWith('size-')) {
          assert.ok(seen.lines.some((l) => l.kind === 'row' && l.starred), `${name}: the starred row is in view`);
          assert.ok(seen.lines.some((l) => l.kind === 'style'), `${name}: style lines are in view`);
        } else {
          assert.ok(seen.lines.some((l) => l.kind === 'row'), `${name}: rows are in view`);
        }
        for (const line of seen.lines) {
          const where = `${name} ${line.id}`;
          const image = await draw(line.query);
          const w = Number(param(line.query, 'w'));
          assert.ok(w > 0, `${where}: the query gives the line's width (${line.query})`);
          assert.ok(image.width <= w, `${where}: the image is ${image.width} px wide for a line of ${w} px`);
          assert.ok(image.width <= Math.floor((line.end - line.box[0]) * scale), `${where}: the image fits the line`);
          if (line.buttons !== null) assert.ok(line.end <= line.buttons + 0.5, `${where}: the line ends at ${line.end}, before the buttons at ${line.buttons}`);

          if (seen.name === 'fit') {
            const whole = await draw(withoutWidth(line.query));
            assert.ok(image.width < w, `${where}: the short text fits`);
            assert.ok(image.width === whole.width && image.alpha.equals(whole.alpha), `${where}: the short text is drawn as without a width`);
          } else {
            // The image's last ink is the ellipsis, as the face draws it alone.
            const dots = inkRuns(await draw(withText(line.query, '\u2026')));
            assert.equal(dots.length, 3, `${where}: the ellipsis alone draws three dots`);
            const runs = inkRuns(image);
            assert.ok(runs.length > 3, `${where}: some text before the ellipsis`);
            const last = runs.slice(-3);
            for (let k = 0; k < 3; k++) {
              const widths = [last[k][1] - last[k][0], dots[k][1] - dots[k][0]];
              // The first dot may touch the ink of the glyph before it (a slanted face leans over it).
              const off = k === 0 ? Math.max(0, widths[1] - widths[0]) : Math.abs(widths[0] - widths[1]);
              assert.ok(off <= 1, `${where}: dot ${k} is ${widths[0]} px wide, alone ${widths[1]} px (${JSON.stringify(runs.slice(-5))})`);
              if (k > 0) {
                const gaps = [last[k][0] - last[k - 1][1], dots[k][0] - dots[k - 1][1]];
                assert.ok(Math.abs(gaps[0] - gaps[1]) <= 1, `${where}: the gap before dot ${k} is ${gaps[0]} px, alone ${gaps[1]} px`);
              }
            }
          }

          // On the screen: the line shows exactly this image, and nothing after it up to the line's end.
          const bg = greys(seen.shot, [...at(...line.blank), 1, 1])[0];
          const tx = grey(line.tx);
          const [left, top] = at(line.box[0], line.box[1]);
          let best = Infinity;
          for (const dy of [-1, 0, 1]) for (const dx of [-1, 0, 1]) best = Math.min(best, meanDiff(coverage(seen.shot, left + dx, top + dy, image, bg, tx), image.alpha));
          assert.ok(best < 0.01, `${where}: the screen shows the renderer's image (mean difference ${best.toFixed(4)})`);
          const from = left + image.width + 1;
          const to = origin[0] + Math.floor(line.end * scale);
          if (to > from) {
            const margin = greys(seen.shot, [from, top, to - from, image.height]);
            const worst = margin.reduce((m, v) => Math.max(m, Math.abs(v - bg)), 0);
            assert.ok(worst <= 3, `${where}: ink (grey ${worst} off the background) between the image's end and the line's end`);
          }
        }
      }
    }
  } finally {
    await driver.close();
    x.stop();
    sandbox.remove();
  }
});
