// The count line at 0 families in the real program under Xvfb, as a designer gets there: 字体特征 →
// 更多 → 可变 clicked for real, once without and once with a search. The window must show the whole
// line, "0 个字体家族" and 清除筛选, not only what the element holds: the ink of the screen's pixels
// spans the number, the words and the link. Leaves pictures in build/screenshots/count-line-*.png.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { clickPageBox, pageSteps, startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

// Each round: the search typed (none in the first), 更多 of the feature group, then 可变.
function probe(goDir) {
  return stepProbe(goDir, `
    const zero = () => $('#count').textContent.startsWith('0 ');
    const more = () => $('#ghf [data-more="ft"]');
    if (!(await until(() => $('#loading').classList.contains('hide') && $('#list .row')))) throw new Error('no rows');
    for (const [round, search] of [['plain', ''], ['search', 'Noto']]) {
      if (search) {
        await type('#q', search, 0);
        await until(() => $('#count').textContent.includes('清除筛选') && $('#list .row'));
      }
      await step('more-' + round, { target: rect(more()) });
      await until(() => more().classList.contains('open'));
      await step('open-' + round, { target: rect($('#feats [data-ft="var"]')) });
      await until(zero);
      await step('zero-' + round, { count: rect($('#count')), clr: rect($('#clr')), text: $('#count').textContent });
      // Back to the start of the next round: every family, the group folded again.
      $('#clr').click();
      if (more().classList.contains('open')) more().click();
      await until(() => !zero() && !more().classList.contains('open'));
    }
`);
}

// The box [left, top, right, bottom] of the pixels in `box` of the picture that differ from its
// background (the colour at the box's top-left corner, a pixel outside it); null when none do.
function inkBox(shot, [left, top, width, height]) {
  const x = Math.floor(left) - 1;
  const y = Math.floor(top) - 1;
  const w = Math.ceil(width) + 2;
  const h = Math.ceil(height) + 2;
  const out = execFileSync('convert', [shot, '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-fuzz', '20%', '-trim', '-format', '%w %h %X %Y', 'info:']).toString().trim();
  const [iw, ih, ix, iy] = out.split(' ').map(Number);
  // A crop with no ink trims to a single pixel.
  if (iw <= 1 && ih <= 1) return null;
  return [x + ix, y + iy, x + ix + iw, y + iy + ih];
}

test('the count line shows "0 个字体家族" and 清除筛选 in the window when a filter leaves no family', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('count-line-');
  sandbox.writeSettings({ theme: 'light', dock: false });
  fs.writeFileSync(path.join(sandbox.shared, 'library.json'), JSON.stringify({ v: 1, tags: [], fonts: {}, first: { Inter: 1 }, settings: {} }));
  const goDir = sandbox.goFolder();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir) });
  const steps = pageSteps(program, goDir);
  try {
    for (const round of ['plain', 'search']) {
      for (const name of [`more-${round}`, `open-${round}`]) {
        clickPageBox(x.display, (await steps.expect(name)).target);
        steps.answer(name);
      }
      const name = `zero-${round}`;
      const seen = await steps.expect(name);
      assert.equal(seen.text, '0 个字体家族清除筛选');
      const shot = windowShot(x.display, `count-line-${round}`);
      // The line's ink reaches from the number to the end of the link, and the link has its own.
      const line = inkBox(shot, seen.count);
      const link = inkBox(shot, seen.clr);
      const right = seen.count[0] + seen.count[2];
      // A stale paint leaves only the number: the ink must begin in the line's first quarter and
      // reach its end.
      assert.ok(line && line[0] <= seen.count[0] + seen.count[2] / 4 && line[2] >= right - 4, `${round}: the window shows part of the line: ink ${line}, line ${seen.count}`);
      assert.ok(link && link[2] - link[0] >= seen.clr[2] * 0.8, `${round}: the window shows no 清除筛选: ink ${link}, link ${seen.clr}`);
      steps.answer(name);
    }
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
