// A library of 30,000 tags in the real program: the tag row shows its first lines of chips and a
// "更多" button, and puts only those chips into the page; "更多" shows every chip, "收起" the first
// lines again. Leaves screenshots in build/screenshots/: tags-30000-short.png, tags-30000-open.png.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { pageSteps, startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const TAGS = 30000;

function probe(goDir) {
  return stepProbe(goDir, `
    const shown = (selector) => Boolean($(selector) && $(selector).classList.contains('show'));
    if (!(await until(() => $('#loading').classList.contains('hide') && $('#list .row')))) throw new Error('no rows');
    // The library has seen no family yet: a first start, which opens the welcome tour.
    if (!(await until(() => shown('#tour')))) throw new Error('no welcome tour at a first start');
    $('#tourSkip').click();
    if (!(await until(() => !shown('#tour')))) throw new Error('the tour stayed open');
    const row = () => ({
      chips: document.querySelectorAll('#tags [data-tag]').length,
      more: $('#tags [data-more="tg"]') ? $('#tags [data-more="tg"]').textContent : '',
      clipped: Boolean($('#tags .tclip.clip')),
      add: Boolean($('#tags [data-a="tags"]')),
      height: Math.round($('#tags').getBoundingClientRect().height),
    });
    await step('short', row());
    $('#tags [data-more="tg"]').click();
    await frame();
    await step('open', row());
    $('#tags [data-more="tg"]').click();
    await step('closed', row());
  `);
}

test('a library of 30,000 tags shows the first lines of its tag row and every chip on request', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('panel-many-tags-');
  const goDir = sandbox.goFolder();
  sandbox.writeSettings({ theme: 'light', dock: false });
  const tags = Array.from({ length: TAGS }, (_, i) => ({ id: 't' + i.toString(36), name: '标签' + i, c: '#3366cc' }));
  fs.writeFileSync(path.join(sandbox.shared, 'library.json'), JSON.stringify({ v: 1, tags, fonts: {}, first: {}, settings: {} }));
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir) });
  try {
    const steps = pageSteps(program, goDir, 300000);
    const seen = {};
    for (const name of ['short', 'open', 'closed']) {
      const [got, data] = await steps.next();
      assert.equal(got, name);
      seen[name] = data;
      if (name !== 'closed') windowShot(x.display, `tags-${TAGS}-${name}`);
      fs.writeFileSync(path.join(goDir, 'go-' + name), '');
    }
    assert.ok(seen.short.chips > 0 && seen.short.chips <= 200, `short row: ${JSON.stringify(seen.short)}`);
    assert.deepEqual([seen.short.more, seen.short.clipped, seen.short.add], ['更多', true, true]);
    assert.deepEqual([seen.open.chips, seen.open.more, seen.open.clipped], [TAGS, '收起', false]);
    assert.deepEqual(seen.closed, seen.short);
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
