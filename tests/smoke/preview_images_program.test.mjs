// Previews drawn by the native side, in the real program under Xvfb, in the light and dark themes at
// scale 1 and 2 (GDK_SCALE): the rows of the five regional faces of the Noto Sans CJK collection with
// the preview text "直骨次海角" differ from each other and each matches, pixel for pixel after the
// colours are taken out, the image native-driver draws for the same query; DejaVu Sans expanded
// draws Condensed narrower than Book. The style count is one button ("▸ N 种样式"): a click on its
// count expands the family. Screenshots in build/screenshots/ (preview-<theme>-<scale>x-*.png).
// The rows are compared in a picture of the whole screen; the page's origin in it (the window's
// frame lies around the web view) is found by moving the pointer to a known point of the screen and
// reading where the page saw it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { pageSteps, screenshot, startProgram, startXvfb, stepProbe, windowShot, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { grey, meanDiff, pngInfo } from '../support/preview_pixels.mjs';

const TEXT = '直骨次海角';
const REGIONS = ['SC', 'TC', 'HK', 'JP', 'KR'].map((r) => 'Noto Sans CJK ' + r);
// Where the pointer goes on the screen, in device pixels, inside the window: even, so that it is a whole CSS pixel at 2×.
const POINTER = [200, 240];
const AWAY = [1900, 1780];

function probe(goDir) {
  return stepProbe(goDir, `
    const row = (id) => [...document.querySelectorAll('#list .row')].find((r) => r.dataset.id === id);
    const drawn = (els) => until(() => els.every((el) => el.classList.contains('pm') && !el.classList.contains('pn')));
    if (!(await until(() => $('#loading').classList.contains('hide')))) throw new Error('the panel never booted');
    if ($('#tour').classList.contains('show')) {
      $('#tourSkip').click();
      await until(() => !$('#tour').classList.contains('show'));
    }
    let pointer = null;
    let left = false;
    addEventListener('mousemove', (event) => { pointer = pointer || [event.clientX, event.clientY]; left = false; }, true);
    addEventListener('mouseout', (event) => { if (!event.relatedTarget) left = true; }, true);
    await step('pointer', {});
    if (!(await until(() => pointer))) throw new Error('the page never saw the pointer');
    // The pointer goes away again before the pictures, leaving no hover nor tooltip in them.
    await step('away', {});
    if (!(await until(() => left && !document.querySelector(':hover')))) throw new Error('the page never saw the pointer leave');
    $('#sort').value = 'n';
    $('#sort').dispatchEvent(new Event('change', { bubbles: true }));
    const ids = ${JSON.stringify(REGIONS)};
    const text = 't=' + encodeURIComponent(${JSON.stringify(TEXT)}) + '&';
    const shows = (id, yes) => row(id) && (row(id).querySelector('.pv').dataset.pv || '').includes(text) === yes;
    await type('#pt', ${JSON.stringify(TEXT)});
    await type('#q', 'Noto Sans CJK');
    await until(() => ids.every((id) => shows(id, true)));
    const pvs = ids.map((id) => row(id) && row(id).querySelector('.pv'));
    if (pvs.some((pv) => !pv)) throw new Error('rows missing: ' + [...document.querySelectorAll('#list .row')].map((r) => r.dataset.id));
    if (!(await drawn(pvs))) throw new Error('no images for the CJK rows');
    const tx = getComputedStyle(pvs[0]).backgroundColor;
    await step('cjk', { dpr: devicePixelRatio, pointer, tx, rows: pvs.map((pv) => ({ id: pv.closest('.row').dataset.id, box: rect(pv), query: pv.dataset.pv })) });

    await type('#pt', '');
    await type('#q', 'DejaVu Sans');
    await until(() => shows('DejaVu Sans', false) && !row(ids[0]));
    const count = row('DejaVu Sans').querySelector('.cnt button');
    await step('count', { button: count.textContent, title: count.title, box: rect(count) });
    // A click on the count's words, right of the arrow, expands the family.
    const box = count.getBoundingClientRect();
    count.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: box.right - 4, clientY: box.top + box.height / 2 }));
    await until(() => row('DejaVu Sans').querySelector('.styles > [data-face]'));
    const lines = [...row('DejaVu Sans').querySelectorAll('.styles > [data-face]')];
    const images = lines.map((line) => line.querySelector('.sv'));
    if (!(await drawn(images))) throw new Error('no images for the style lines');
    await step('dejavu', {
      button: row('DejaVu Sans').querySelector('.cnt button').textContent,
      lines: lines.map((line, i) => ({ style: line.lastElementChild.textContent, box: rect(images[i]), query: images[i].dataset.pv })),
    });
`);
}

// 8-bit grey values of a region of a PNG file, as rows of `width` bytes.
function greys(file, [x, y, width, height]) {
  return execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-colorspace', 'Gray', '-depth', '8', 'gray:-'], { maxBuffer: 1 << 26 });
}

// The screen's coverage under a preview box: how far each pixel went from the background towards
// the text colour, 0..255, over the image's own width and height from the box's top left corner
// (device pixels), shifted by (dx, dy).
function coverage(shot, box, dpr, size, bg, tx, dx = 0, dy = 0) {
  const x = Math.round(box[0] * dpr) + dx;
  const y = Math.round(box[1] * dpr) + dy;
  const g = greys(shot, [x, y, size.width, size.height]);
  assert.equal(g.length, size.width * size.height, `the box at ${x},${y} lies on the screen`);
  const out = new Uint8Array(g.length);
  for (let i = 0; i < g.length; i++) out[i] = Math.max(0, Math.min(255, Math.round(((g[i] - bg) / (tx - bg)) * 255)));
  return out;
}


async function run({ x, sandbox, theme, scale }) {
  sandbox.writeSettings({ theme, dock: false });
  const goDir = sandbox.goFolder(`go-${theme}-${scale}`);
  const env = { ...sandbox.env, GDK_SCALE: String(scale) };
  const program = startProgram({ display: x.display, env, probe: probe(goDir) });
  const page = pageSteps(program, goDir, 180000);
  const seen = {};
  try {
    for (const expected of ['pointer', 'away', 'cjk', 'count', 'dejavu']) {
      const [name, data] = await page.next();
      assert.equal(name, expected);
      seen[name] = data;
      const shot = `preview-${theme}-${scale}x-${name}`;
      if (name === 'pointer' || name === 'away') {
        xdotool(x.display, ['mousemove', ...(name === 'pointer' ? POINTER : AWAY).map(String)]);
      } else {
        seen[name].shot = name === 'cjk' ? screenshot(x.display, shot) : windowShot(x.display, shot);
      }
      page.answer(name);
    }
  } finally {
    await program.stop();
  }
  return seen;
}

test('previews in the program: five regional faces, five images, each the renderer\'s own; Condensed narrower than Book', async () => {
  // A screen tall enough for the window at 2×.
  const x = await startXvfb({ screen: '1920x1800x24' });
  const sandbox = makeSandbox('preview-program-');
  const driver = startDriver({ env: sandbox.env });
  const drawn = async (query) => {
    const answer = await driver.sendRaw(JSON.stringify({ id: query, preview: query }), query);
    assert.ok(answer.ok, JSON.stringify(answer));
    return pngInfo(Buffer.from(answer.png, 'base64'));
  };
  try {
    for (const scale of [1, 2]) {
      for (const theme of ['light', 'dark']) {
        const name = `${theme} ${scale}x`;
        const seen = await run({ x, sandbox, theme, scale });
        const { cjk, count, dejavu } = seen;
        assert.equal(cjk.dpr, scale, name);
        // The page's top left corner on the screen, device pixels.
        const origin = POINTER.map((v, i) => v - Math.round(cjk.pointer[i] * scale));

        // The page's rows against native-driver's images of the same queries.
        const masks = [];
        for (const row of cjk.rows) {
          const image = await drawn(row.query);
          assert.equal(image.height, Math.round(Number(new URLSearchParams(row.query).get('s')) * 1.3 * scale), `${name} ${row.id}`);
          // Background: a pixel in the box's right margin, kept free of ink for the row's buttons.
          const bg = greys(cjk.shot, [origin[0] + Math.round((row.box[0] + row.box[2] - 3) * scale), origin[1] + Math.round((row.box[1] + 2) * scale), 1, 1])[0];
          const tx = grey(cjk.tx);
          let best = Infinity;
          for (const dy of [-1, 0, 1]) for (const dx of [-1, 0, 1]) best = Math.min(best, meanDiff(coverage(cjk.shot, row.box, scale, image, bg, tx, origin[0] + dx, origin[1] + dy), image.alpha));
          assert.ok(best < 0.01, `${name} ${row.id}: the row is the renderer's image (mean difference ${best.toFixed(4)})`);
          masks.push(image);
        }
        for (let i = 0; i < masks.length; i++) {
          for (let j = i + 1; j < masks.length; j++) {
            const same = masks[i].width === masks[j].width && meanDiff(masks[i].alpha, masks[j].alpha) < 0.005;
            assert.ok(!same, `${name}: ${cjk.rows[i].id} and ${cjk.rows[j].id} draw alike`);
          }
        }

        assert.match(count.button, /^▸ \d+ 种样式$/, name);
        assert.equal(count.title, '展开样式');
        assert.match(dejavu.button, /^▾ \d+ 种样式$/, `${name}: a click on the count expanded the family`);
        const width = async (style) => {
          const line = dejavu.lines.find((l) => l.style === style);
          assert.ok(line, `${name}: a style line ${style} in ${JSON.stringify(dejavu.lines.map((l) => l.style))}`);
          return (await drawn(line.query)).width;
        };
        // Every image lands on whole device pixels, as the rows' do, so none is resampled.
        for (const row of [...cjk.rows, ...dejavu.lines]) {
          const corner = row.box.slice(0, 2).map((v) => v * scale);
          assert.deepEqual(corner, corner.map(Math.round), `${name}: ${row.id || row.style} at ${row.box}`);
        }
        const book = await width('Book');
        const condensed = await width('Condensed');
        assert.ok(condensed < book * 0.95, `${name}: Condensed ${condensed} px against Book ${book} px`);
      }
    }
  } finally {
    await driver.close();
    x.stop();
    sandbox.remove();
  }
});
