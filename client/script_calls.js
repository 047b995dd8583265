// Calls into the design application, and the target the host layer follows.
// Photoshop, Illustrator and InDesign get a whole ExtendScript program through `jsx`; CorelDRAW,
// which runs no outside scripts, is driven through `cdr`.

// The design application last heard of ({kind, name, path, bundle, pid}), or null.
let target = null;
// The last permission report, a reduced {state} or {state, ax}, or null.
let perm = null;

const NAMES = { ps: 'Photoshop', ai: 'Illustrator', id: 'InDesign', cdr: 'CorelDRAW' };

// The entry functions every application script defines. Only these names are ever written into a
// program; everything else reaches it as a literal.
const ENTRIES = new Set(['has', 'apply', 'trialStart', 'trialEnd', 'docFonts', 'docKey']);

// JSON text that is also a valid ES3 literal: ES3 ends a string literal at U+2028 and U+2029.
function es3(value) {
  return JSON.stringify(value).replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
}

async function hostCall(fn, args) {
  if (target && target.kind === 'cdr') return cdrCall(fn, args);
  if (!ENTRIES.has(fn)) throw new Error('不支持的操作：' + fn);
  const line = '\nQLJ.run(QLH.' + fn + ',' + es3(args === undefined ? [] : args) + ')';
  // All three are sent: the native side picks by the target it knows, which may be newer than ours.
  const codes = {};
  for (const kind of ['ps', 'ai', 'id']) codes[kind] = QLS.common + '\n' + QLS[kind] + line;

  let reply;
  try {
    reply = await native('jsx', { codes });
  } catch (error) {
    const msg = failText(error);
    if (msg.startsWith('NOPERM:')) {
      const name = msg.slice('NOPERM:'.length);
      showPerm(name, 'denied');
      throw new Error('Glyphary还没有控制「' + name + '」的权限，按窗口上方的提示重新授权。');
    }
    throw new Error(msg);
  }

  // A script that ran proves the permission.
  if (perm && perm.state !== 'ok') {
    perm = { state: 'ok' };
    renderBar();
  }

  const text = reply && typeof reply.text === 'string' ? reply.text : '';
  let result = null;
  try {
    result = JSON.parse(text);
  } catch {
    result = null;
  }
  if (result && result.ok === false) throw new Error(String(result.error));
  if (result && result.ok === true) return result.data;
  // Not a script result: whatever the application said is the best explanation there is.
  if (text) throw new Error(text);
  const kind = reply && reply.kind;
  throw new Error((NAMES[kind] ? NAMES[kind] + ' ' : '设计软件') + '没有返回结果');
}

async function cdrCall(fn, args) {
  try {
    return await cdrCall1(fn, args);
  } catch (error) {
    const msg = failText(error);
    if (msg.startsWith('AXPERM:')) {
      const name = msg.slice('AXPERM:'.length);
      showPerm(name, 'denied', true);
      throw new Error('Glyphary还没有「辅助功能」权限，没法操作「' + name + '」，按窗口上方的提示打开。');
    }
    throw error;
  }
}

async function cdrCall1(fn, args) {
  const a = args === undefined ? [] : args;
  if (fn === 'has') {
    const list = await native('cdr', { action: 'fonts' });
    // One font per line, the PostScript name first and then a tab: match whole names only.
    return ('\n' + (list == null ? '' : String(list))).includes('\n' + a[0] + '\t');
  }
  if (fn === 'apply')
    return native('cdr', { action: 'apply', payload: { ps: a[0], trial: Boolean(a[1]), hint: a[2] || {} } });
  if (fn === 'trialEnd') return native('cdr', { action: 'trialEnd', payload: { keep: Boolean(a[0]) } });
  return native('cdr', { action: fn, payload: {} });
}

function refreshTarget() {
  native('target').then(
    (reply) => {
      target = reply && reply.current ? reply.current : null;
      renderBar();
      checkPerm();
    },
    () => {},
  );
}

function checkPerm() {
  if (!target) return;
  native('perm', { action: 'check' }).then(
    (reply) => {
      perm = reply;
      renderBar();
    },
    () => {},
  );
}

function samePid(a, b) {
  return Boolean(a && b && a.pid === b.pid);
}

function onTargetEvent(next) {
  const old = target;
  target = next || null;
  const moved = !samePid(old, target);
  // The try-font mode belonged to the process that is gone; there is nobody to end it with.
  if (trialOn && moved) {
    trialOn = false;
    event('trialEnded', {});
  }
  if (moved) {
    perm = null;
    checkPerm();
    event('docChanged', {});
  }
  renderBar();
}

function onDockEvent(data) {
  const body = document.body;
  if (!body) return;
  body.classList.remove('dk-l', 'dk-r', 'dk-t');
  if (data && data.side && data.hidden === true) body.classList.add('dk-' + data.side);
}

window.__SHELL__.listen('quillon-native', (message) => {
  const m = (message && message.payload) || {};
  if (m.event === 'target') onTargetEvent(m.data);
  else if (m.event === 'dock') onDockEvent(m.data);
});
