// The real program under Xvfb: when the window's scale changes while it runs (as on a move to a
// screen of another scale; glyphary-test sets the display's window scale on the probe's word), every
// preview is drawn again for the new device pixel ratio, in a box as high as its image in device
// pixels, and back again. Screenshots in build/screenshots/ (preview-scale-change-*.png).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import test from 'node:test';

import { mainWindow, pageSteps, startProgram, startXvfb, stepProbe, windowShot, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { until } from '../support/wait.mjs';

// The page places the window first ("placed"), then reports each scale and waits for its picture.
function probe(goDir) {
  return stepProbe(goDir, `
    const previews = () => [...document.querySelectorAll('#list .pv, #styles .g.pi')];
    const ratioOf = (el) => Number(new URLSearchParams(el.dataset.pv || '').get('r'));
    // Every preview asks for the ratio in force and shows its image: what each shows.
    const report = async (name, ratio) => {
      await until(() => devicePixelRatio === ratio);
      await until(() => previews().every((el) => ratioOf(el) === devicePixelRatio && el.classList.contains('pm') && !el.classList.contains('pn')));
      const shown = await Promise.all(previews().map(async (el) => {
        const url = (getComputedStyle(el).webkitMaskImage.match(/url\\("?([^")]*)"?\\)/) || [])[1] || '';
        const img = new Image();
        img.src = url;
        await img.decode().catch(() => {});
        return { r: ratioOf(el), s: Number(new URLSearchParams(el.dataset.pv).get('s')), natural: img.naturalHeight, box: el.getBoundingClientRect().height };
      }));
      await step(name, { dpr: devicePixelRatio, shown });
    };
    if (!(await until(() => $('#loading').classList.contains('hide') && $('#list .pv')))) throw new Error('the panel never booted');
    if ($('#tour').classList.contains('show')) $('#tourSkip').click();
    await step('placed', {});
    await report('1x', 1);
    webkit.messageHandlers.glypharyTest.postMessage({ scale: 2 });
    await report('2x', 2);
    webkit.messageHandlers.glypharyTest.postMessage({ scale: 1 });
    await report('1x-again', 1);
`);
}

// Window main at the screen's top left corner, where the whole of it is in the picture at 2×.
async function placeMainWindow(display) {
  const id = mainWindow(display).id;
  xdotool(display, ['windowmove', id, '0', '0']);
  const corner = () => execFileSync('xwininfo', ['-id', id, '-display', display]).toString().match(/Absolute upper-left [XY]:\s+(-?\d+)/g);
  assert.ok(await until(() => corner().every((line) => / 0$/.test(line))), 'the window moved to 0,0');
}

test('previews follow a change of the window scale while the program runs', async () => {
  const x = await startXvfb({ screen: '1920x1800x24' }); // room for the window at 2×
  const sandbox = makeSandbox();
  await makeSyntheticCatalogue(sandbox, { count: 40 });
  const goDir = sandbox.goFolder();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir) });
  const steps = pageSteps(program, goDir);
  try {
    await steps.expect('placed');
    await placeMainWindow(x.display);
    steps.answer('placed');
    for (const [name, ratio] of [['1x', 1], ['2x', 2], ['1x-again', 1]]) {
      const report = await steps.expect(name);
      await placeMainWindow(x.display);
      windowShot(x.display, `preview-scale-change-${name}`);
      steps.answer(name);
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
