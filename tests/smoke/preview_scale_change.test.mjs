// The real program under Xvfb: when the window's scale changes while it runs (as on a move to a
// screen of another scale; glyphary-test sets the display's window scale on the probe's word), every
// preview is drawn again for the new device pixel ratio, in a box as high as its image in device
// pixels, and back again. Screenshots in build/screenshots/ (preview-scale-change-*.png).
import assert from 'node:assert/strict';
import test from 'node:test';

import { mainWindow, startProgram, startXvfb, windowShot, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';

const PROBE = `
(async () => {
  const pace = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (ok, ms) => {
    for (let t = 0; t < ms; t += 50) {
      if (ok()) return true;
      await pace(50);
    }
    return ok();
  };
  const previews = () => [...document.querySelectorAll('#list .pv, #styles .g.pi')];
  const ratioOf = (el) => Number(new URLSearchParams(el.dataset.pv || '').get('r'));
  // Every preview asks for the ratio in force and shows its image: what each shows.
  const report = async (name, ratio) => {
    await until(() => devicePixelRatio === ratio, 10000);
    await until(() => previews().every((el) => ratioOf(el) === devicePixelRatio && el.classList.contains('pm') && !el.classList.contains('pn')), 20000);
    const shown = await Promise.all(previews().map(async (el) => {
      const url = (getComputedStyle(el).webkitMaskImage.match(/url\\("?([^")]*)"?\\)/) || [])[1] || '';
      const img = new Image();
      img.src = url;
      await img.decode().catch(() => {});
      return { r: ratioOf(el), s: Number(new URLSearchParams(el.dataset.pv).get('s')), natural: img.naturalHeight, box: el.getBoundingClientRect().height };
    }));
    console.log('SCALE ' + JSON.stringify({ name, dpr: devicePixelRatio, shown }));
    await pace(1000); // the picture is taken meanwhile
  };
  if (!(await until(() => document.getElementById('loading').classList.contains('hide') && document.querySelector('#list .pv'), 30000))) {
    console.log('SCALE ' + JSON.stringify({ error: 'the panel never booted' }));
    return;
  }
  if (document.getElementById('tour').classList.contains('show')) document.getElementById('tourSkip').click();
  await report('1x', 1);
  webkit.messageHandlers.glypharyTest.postMessage({ scale: 2 });
  await report('2x', 2);
  webkit.messageHandlers.glypharyTest.postMessage({ scale: 1 });
  await report('1x-again', 1);
})();
`;

test('previews follow a change of the window scale while the program runs', async () => {
  const x = await startXvfb({ screen: '1920x1800x24' }); // room for the window at 2×
  const sandbox = makeSandbox();
  await makeSyntheticCatalogue(sandbox, { count: 40 });
  const program = startProgram({ display: x.display, env: sandbox.env, probe: PROBE });
  try {
    for (const [name, ratio] of [['1x', 1], ['2x', 2], ['1x-again', 1]]) {
      const line = await program.waitForLine(new RegExp(`SCALE .*"name":"${name}"|SCALE .*"error"`), 60000);
      const report = JSON.parse(line.slice(line.indexOf('SCALE ') + 6));
      assert.equal(report.error, undefined);
      xdotool(x.display, ['windowmove', mainWindow(x.display).id, '0', '0']);
      await new Promise((resolve) => setTimeout(resolve, 300));
      windowShot(x.display, `preview-scale-change-${name}`);
      assert.equal(report.dpr, ratio, name);
      assert.ok(report.shown.length > 10, `${name}: ${report.shown.length} previews`);
      for (const p of report.shown) {
        const at = `${name}: ${JSON.stringify(p)}`;
        assert.equal(p.r, ratio, at);
        assert.equal(p.natural, Math.round(p.s * 1.3 * ratio), at);
        assert.equal(p.box * ratio, p.natural, `as high as its image in device pixels: ${at}`);
      }
    }
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
