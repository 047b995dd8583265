// The real program under Xvfb at 10,000 families: the jumps a user makes through the list (the
// scroll positions a click on the scroll bar's track, a drag of its thumb, Page Down and End lead
// to) each leave every row in view showing its own preview image. The page makes each jump itself
// and waits for its scroll, then for no row in view to wait. Screenshots in build/screenshots/
// 100 ms after each jump (preview-jump-<name>.png) show how much of the view is drawn by then; the
// page logs, per jump, how many rows in view still waited at 100 ms and when the last arrived.
import assert from 'node:assert/strict';
import test from 'node:test';

import { pageSteps, startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { until, WAIT_MS } from '../support/wait.mjs';

const LATE = 100; // ms after a jump for the picture

function probe(goDir) {
  return stepProbe(goDir, `
    if (!(await until(() => $('#loading').classList.contains('hide') && $('#list .pv')))) throw new Error('the panel never booted');
    if ($('#tour').classList.contains('show')) {
      $('#tourSkip').click();
      if (!(await until(() => !$('#tour').classList.contains('show')))) throw new Error('the tour never closed');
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
    // A row shows its own image: an image stands for its text (pi), shown (pm), the one its query
    // asks for (no longer pn). A row whose image was refused or failed shows its text instead.
    const withImage = () => inView().filter((el) => el.classList.contains('pi') && el.classList.contains('pm') && !el.classList.contains('pn')).length;

    if (!(await until(() => waiting() === 0))) throw new Error('the first rows never drew');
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
      // The list paints the rows of the new place in its scroll handler, before this one.
      let scrolled = false;
      list.addEventListener('scroll', () => { scrolled = true; }, { once: true });
      const from = performance.now();
      const record = { from: list.scrollTop };
      console.log('JUMPED ' + name);
      jumps[name]();
      // How much of the view is drawn ${LATE} ms after the jump, as the picture shows it.
      setTimeout(() => { record.waitingAt${LATE} = waiting(); }, ${LATE});
      record.scrolled = await until(() => scrolled);
      record.settled = await until(() => waiting() === 0);
      record.drawn = Math.round(performance.now() - from);
      record.top = list.scrollTop;
      record.rows = inView().length;
      record.withImage = withImage();
      console.log('JUMP ' + JSON.stringify(record));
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
  // The page's record of jump n (from 0), once it has logged it.
  const nthJump = async (n) => {
    const jumpsLogged = () => program.lines.filter((l) => l.includes('JUMP '));
    if (!(await until(() => jumpsLogged().length > n))) throw new Error(`no record of jump ${n} in:\n${program.lines.join('\n')}`);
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
      await program.waitForLine(new RegExp(`JUMPED ${jump}$`), WAIT_MS);
      // The picture is a figure, taken as late after the jump as the page's own count.
      await new Promise((resolve) => setTimeout(resolve, LATE));
      windowShot(x.display, `preview-jump-${jump}`);
      const record = await nthJump(seen++);
      console.log(`${jump}: ${JSON.stringify(record)}`);
      assert.ok(record.scrolled && record.top !== record.from, `${jump}: the list moved ${JSON.stringify(record)}`);
      assert.ok(record.settled, `${jump}: no row in view still waits ${JSON.stringify(record)}`);
      assert.ok(record.rows > 5, `${jump}: rows in view ${JSON.stringify(record)}`);
      assert.equal(record.withImage, record.rows, `${jump}: every row in view shows its own image ${JSON.stringify(record)}`);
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
