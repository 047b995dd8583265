// The welcome tour and the update notice in the real program under Xvfb, against a loopback
// service: the first start covers the panel with the tour once the loading overlay is gone and
// ignores real clicks beside its box; the tour from the menu lies on a mask a real click closes; the
// second start shows no tour. Each start fetches the commercial-use list at most once and checks for
// updates once. Leaves screenshots of the tour, the update bar and the offer in build/screenshots/.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { mainWindow, pageSteps, startProgram, startXvfb, stepProbe, windowShot, xdotool } from '../support/program.mjs';
import { startLoopbackService } from '../support/loopback_service.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { signed } from '../support/update_signing.mjs';

const LIST = '/quillon/commercial.json';
const UPDATE = '/v1/update';

const TOUR_HELPERS = `
  const shown = (selector) => Boolean($(selector) && $(selector).classList.contains('show'));
  const tour = () => ({ shown: shown('#tour'), over: $('#tour').classList.contains('over') });
  // Clicks that reach the tour itself, beside its box: the test's real clicks land there.
  let beside = 0;
  document.addEventListener('click', (event) => { if (event.target === $('#tour')) beside++; }, true);
  // Pages the tour on to its end, noting the next button's text on each page.
  const pageThrough = async () => {
    const texts = [];
    const at = () => [...$('#tourDots').children].findIndex((dot) => dot.classList.contains('on'));
    for (let i = 0; i < 10; i++) {
      texts.push($('#tourNext').textContent);
      if ($('#tourSkip').hidden) break;
      const from = at();
      $('#tourNext').click();
      if (!(await until(() => at() === from + 1))) throw new Error('the tour did not turn its page');
    }
    return { texts, dots: $('#tourDots').children.length, prevHidden: $('#tourPrev').hidden };
  };
`;

// First start: the tour, the update bar and the offer, then the tour from the menu.
function firstProbe(goDir) {
  return stepProbe(goDir, `
${TOUR_HELPERS}
    if (!(await until(() => $('#loading').classList.contains('hide')))) throw new Error('the panel never booted');
    const atBoot = tour();
    await document.fonts.ready;
    await step('tour', { atBoot, box: rect($('#tour .tbox')), tour: rect($('#tour')), dpr: window.devicePixelRatio });
    // The test's click beside the box has arrived (and every handler of it has run).
    await until(() => beside >= 1);
    const afterClick = { ...tour(), beside };
    const pages = await pageThrough();
    $('#tourNext').click();
    await until(() => !shown('#tour'));
    await step('tour-done', { afterClick, pages, closed: !shown('#tour') });

    if (!(await until(() => shown('#upbar')))) throw new Error('no update bar');
    await step('upbar', { text: $('#upText').textContent });
    $('#upBtn').click();
    if (!(await until(() => shown('#dialog')))) throw new Error('no offer');
    await step('offer', { title: $('#dlgTitle').textContent, msg: $('#dlgMsg').innerHTML, ok: $('#dlgOk').textContent,
      markup: $('#dlgMsg').querySelectorAll('b').length });
    $('#dlgNo').click();
    if (!(await until(() => !shown('#dialog')))) throw new Error('the offer stayed open');

    $('#moreBtn').click();
    if (!(await until(() => shown('#more')))) throw new Error('no menu');
    $('#more [data-a="tour"]').click();
    await until(() => shown('#tour'));
    const fromMenu = tour();
    const menuPages = await pageThrough();
    beside = 0;
    await step('tour-menu', { fromMenu, menuPages, box: rect($('#tour .tbox')), tour: rect($('#tour')), dpr: window.devicePixelRatio });
    await until(() => !shown('#tour'));
    await step('end', { closed: !shown('#tour'), beside });
`);
}

function secondProbe(goDir) {
  return stepProbe(goDir, `
    if (!(await until(() => $('#loading').classList.contains('hide')))) throw new Error('the panel never booted');
    // The update check answers after boot, which is when the first start shows its tour.
    await until(() => $('#upbar').classList.contains('show'));
    await step('end', { tour: $('#tour').classList.contains('show'), upbar: $('#upbar').classList.contains('show') });
`);
}

// A point inside the tour's area but beside its box, in window pixels.
function besideBox({ box, tour, dpr }) {
  const [left, top, width, height] = box;
  const [, tourTop, tourWidth, tourHeight] = tour;
  const below = top + height + (tourTop + tourHeight - top - height) / 2;
  const above = tourTop + (top - tourTop) / 2;
  const y = tourTop + tourHeight - (top + height) > top - tourTop ? below : above;
  const x = left > 40 ? left / 2 : left + width / 2;
  return [Math.round(x * dpr), Math.round(y * dpr)];
}

async function run({ x, env, probe, goDir, act }) {
  const program = startProgram({ display: x.display, env, probe });
  const steps = pageSteps(program, goDir);
  const seen = {};
  try {
    for (let name = ''; name !== 'end';) {
      let data;
      [name, data] = await steps.next();
      seen[name] = data;
      await act?.(name, data);
      steps.answer(name);
    }
  } finally {
    await program.stop();
  }
  return seen;
}

test('the first start shows the tour and the update offer; the tour opens again only from the menu', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('panel-tour-');
  const service = await startLoopbackService();
  const { shared } = sandbox;
  // Undocked: without a window manager a docked window would slide to the screen's edge, and its
  // pictures would show the strip alone.
  sandbox.writeSettings({ theme: 'light', dock: false });
  const webLog = path.join(sandbox.runtimeDir, 'quillon-client', 'web.log');
  // The service's list is taken only when it has some length to it.
  const rows = [['DejaVu Sans', 'DejaVuSans', 'Bitstream Vera']];
  for (let i = rows.length; i < 60; i++) rows.push([`Filler Face ${i}`, '', 'OFL']);
  service.serve(LIST, { v: 1, updated: '2026-01-01', fonts: rows });
  service.serve(UPDATE, { ok: true, update: signed({ type: 'update', product: 'quillon-app', platform: 'mac', version: '9.9.9',
    notes: '<b>x</b>\n二', url: 'https://site.example/download' }) });
  const env = service.env(sandbox.env);
  try {
    const clickAt = ([px, py]) => {
      xdotool(x.display, ['mousemove', '--window', mainWindow(x.display).id, String(px), String(py)]);
      xdotool(x.display, ['click', '1']);
    };
    let goDir = sandbox.goFolder('go-1');
    const first = await run({
      x, env, goDir, probe: firstProbe(goDir),
      act: async (name, data) => {
        if (name === 'tour') {
          windowShot(x.display, 'panel-tour-first-start');
          clickAt(besideBox(data));
        } else if (name === 'upbar') {
          windowShot(x.display, 'panel-update-bar');
        } else if (name === 'offer') {
          windowShot(x.display, 'panel-update-offer');
        } else if (name === 'tour-menu') {
          windowShot(x.display, 'panel-tour-menu');
          clickAt(besideBox(data));
        }
      },
    });
    const { tour, 'tour-done': done, upbar, offer, 'tour-menu': menu, end } = first;
    assert.deepEqual(tour.atBoot, { shown: true, over: false }, 'the tour covers the panel once the overlay is gone');
    assert.ok(done.afterClick.beside >= 1, 'the click beside the box reached the page');
    assert.deepEqual([done.afterClick.shown, done.afterClick.over], [true, false], 'a click beside the box does nothing');
    assert.deepEqual(done.pages, { texts: ['下一步', '下一步', '下一步', '下一步', '开始使用'], dots: 5, prevHidden: false });
    assert.equal(done.closed, true);
    assert.equal(upbar.text, 'Glyphary有新版本 9.9.9');
    assert.equal(offer.title, 'Glyphary 9.9.9');
    assert.equal(offer.ok, '下载新版本');
    assert.equal(offer.markup, 0, 'the notes are text');
    assert.ok(offer.msg.startsWith('&lt;b&gt;x&lt;/b&gt;<br>二<br><br>当前版本 0.1.5。'), offer.msg);
    assert.deepEqual(menu.fromMenu, { shown: true, over: true });
    assert.equal(menu.menuPages.texts.at(-1), '知道了');
    assert.deepEqual([end.closed, end.beside >= 1], [true, true], 'a click on the mask closes the tour');
    assert.deepEqual(service.requests(LIST), ['GET']);
    assert.deepEqual(service.requests(UPDATE), ['POST']);

    const library = JSON.parse(fs.readFileSync(path.join(shared, 'library.json'), 'utf8'));
    assert.ok(Object.keys(library.first).length > 0, 'the first start notes the families it saw');
    assert.equal(library.com?.fonts?.length, 60);

    service.seen.length = 0;
    goDir = sandbox.goFolder('go-2');
    const second = await run({ x, env, goDir, probe: secondProbe(goDir) });
    assert.deepEqual(second.end, { tour: false, upbar: true });
    assert.deepEqual(service.requests(LIST), [], 'the cached list is fresh');
    assert.deepEqual(service.requests(UPDATE), ['POST']);

    assert.doesNotMatch(fs.readFileSync(webLog, 'utf8'), /^\d\d:\d\d:\d\d (ERR|REJ) /m);
  } finally {
    await service.close();
    x.stop();
    sandbox.remove();
  }
});
