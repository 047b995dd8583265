// The real program under Xvfb at 10,000 families: the jumps a user makes through the list (the
// scroll positions a click on the scroll bar's track, a drag of its thumb, Page Down and End lead
// to) each leave the rows in view showing their previews. Screenshots in build/screenshots/ 100 ms after each jump
// (preview-jump-<name>.png) show how much of the view is drawn by then; the page logs, per jump,
// how many rows in view still waited at 100 ms and when the last arrived.
import assert from 'node:assert/strict';
import test from 'node:test';

import { pageSteps, startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';

const LATE = 100; // ms after a jump for the picture

function probe(goDir) {
  return stepProbe(goDir, `
    if (!(await until(() => $('#loading').classList.contains('hide') && $('#list .pv')))) throw new Error('the panel never booted');
    if ($('#tour').classList.contains('show')) {
      $('#tourSkip').click();
      await sleep(300);
    }
    const list = $('#list');
    const inView = () => {
      const box = list.getBoundingClientRect();
      return [...list.querySelectorAll('.pv')].filter((el) => {
        const r = el.getBoundingClientRect();
        return r.bottom > box.top && r.top < box.bottom;
      });
    };
    const waiting = () => inView().filter((el) => el.classList.contains('pn')).length;
    // A jump is a scroll after a quiet moment: at ${LATE} ms the rows in view that still wait, and
    // when the last of them was drawn.
    let quiet = true;
    let quietTimer = 0;
    list.addEventListener('scroll', () => {
      clearTimeout(quietTimer);
      quietTimer = setTimeout(() => { quiet = true; }, 600);
      if (!quiet) return;
      quiet = false;
      const from = performance.now();
      const record = { top: list.scrollTop };
      setTimeout(() => {
        record.rows = inView().length;
        record.waitingAt${LATE} = waiting();
      }, ${LATE});
      (async () => {
        await sleep(${LATE} + 10);
        while (waiting() || performance.now() - from < 300) {
          if (performance.now() - from > 60000) break;
          if (!waiting() && record.drawn === undefined) record.drawn = Math.round(performance.now() - from);
          if (waiting()) record.drawn = undefined;
          await frame();
        }
        if (record.drawn === undefined && !waiting()) record.drawn = Math.round(performance.now() - from);
        record.waiting = waiting();
        record.scrollTop = list.scrollTop;
        console.log('JUMP ' + JSON.stringify(record));
      })();
    }, { passive: true });

    await until(() => waiting() === 0);
    // The jumps a scroll bar and the keys make: a click on the track pages, a drag of the thumb
    // lands anywhere, End goes to the last row.
    const jumps = {
      track: () => { list.scrollTop += list.clientHeight; },
      thumb: () => { list.scrollTop = Math.round(list.scrollHeight * 0.4); },
      pagedown: () => { list.scrollTop += list.clientHeight; },
      end: () => { list.scrollTop = list.scrollHeight; },
    };
    for (const name of Object.keys(jumps)) {
      await step(name, { rows: $('#count').textContent });
      await sleep(700);
      console.log('JUMPED ' + name);
      jumps[name]();
    }
    await step('done', {});
`);
}

test('jumps through 10,000 families leave the rows in view drawn', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('preview-jump-');
  await makeSyntheticCatalogue(sandbox, { count: 10000 });
  // Not docked at the screen's edge: the whole window shows in the pictures.
  sandbox.writeSettings({ dock: false });
  const goDir = sandbox.goFolder('go-jump');
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir) });
  const page = pageSteps(program, goDir, 180000);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // The page's record of jump n (from 0), once it has logged it.
  const nthJump = async (n) => {
    const jumpsLogged = () => program.lines.filter((l) => l.includes('JUMP '));
    for (const end = Date.now() + 90000; jumpsLogged().length <= n;) {
      if (Date.now() > end) throw new Error(`no record of jump ${n} in:\n${program.lines.join('\n')}`);
      await sleep(50);
    }
    const line = jumpsLogged()[n];
    return JSON.parse(line.slice(line.indexOf('JUMP ') + 5));
  };
  try {
    let name;
    let data;
    let seen = 0;
    for (const jump of ['track', 'thumb', 'pagedown', 'end']) {
      [name, data] = await page.next();
      assert.equal(name, jump);
      assert.match(data.rows, /^1\d{4} 个字体家族/);
      page.answer(jump);
      await program.waitForLine(new RegExp(`JUMPED ${jump}$`), 60000);
      await sleep(LATE);
      windowShot(x.display, `preview-jump-${jump}`);
      const record = await nthJump(seen++);
      console.log(`${jump}: ${JSON.stringify(record)}`);
      assert.ok(record.rows > 5, `${jump}: rows in view ${JSON.stringify(record)}`);
      assert.equal(record.waiting, 0, `${jump}: every row in view drawn ${JSON.stringify(record)}`);
    }
    [name] = await page.next();
    assert.equal(name, 'done');
    page.answer('done');
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
