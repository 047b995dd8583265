// The requests of the panel, served once start-up is done.

// Between a try-font start and its end; a change of target also clears it.
let trialOn = false;

// The largest file an import or a font name list reads: each is read whole into the page.
const IMPORT_MAX = 64 * 1024 * 1024;

function today() {
  return new Date().toISOString().slice(0, 10);
}

// Fails with `why` before a chosen file above IMPORT_MAX is read.
async function refuseHuge(file, why) {
  const stat = await native('stat', { path: file });
  if (stat && stat.size > IMPORT_MAX) throw new Error(why);
}

const requests = {
  async init() {
    // The library is read (after its stamp) while the fonts load. The panel starts from the
    // library as it is after the scan: when the stamp has moved meanwhile, another program wrote
    // it, and it is read again. The stamp kept was taken before the read answered, so a later
    // rewrite is still seen by the watch.
    const early = libraryStamp().then((stamp) => readLibrary().then((read) => ({ stamp, read })));
    early.catch(() => {});
    const { fams } = await loadFonts(false);
    const stamp = await libraryStamp();
    const got = await early.catch(() => null);
    const { library, error } = got && got.stamp === stamp ? got.read : await readLibrary();
    libStamp = stamp;
    refreshTarget();
    return { host: 'Glyphary', version: info.version, theme: themeNo(), fams, library, libraryError: error };
  },
  async saveLibrary(library) {
    await saveLibrary(library);
    return true;
  },
  async apply(payload) {
    const ps = String(payload.ps);
    await ensureActive(ps);
    return hostCall('apply', [ps, Boolean(payload.trial && trialOn), hintOf(ps)]);
  },
  async trial(payload) {
    if (payload.on) {
      await hostCall('trialStart');
      trialOn = true;
    } else if (payload.end) {
      trialOn = false;
      await hostCall('trialEnd', [Boolean(payload.keep)]);
    }
    return true;
  },
  async docFonts() {
    return target ? hostCall('docFonts') : [];
  },
  cover(payload) {
    return coverCmd(payload);
  },
  rescan() {
    loadFonts(true).then(
      (result) => event('fams', result),
      (error) => console.error(error),
    );
    return true;
  },
  async exportLib(payload) {
    let file = await native('saveDialog', { name: 'Glyphary资料库-' + today() + '.json', title: '导出Glyphary资料库' });
    if (!file) return null;
    file = String(file);
    if (!/\.json$/i.test(file)) {
      file += '.json';
      // The dialog confirmed the typed name only, not this one: never replace a file unasked.
      if ((await native('stat', { path: file })) !== null)
        throw new Error('已有文件“' + file.slice(file.lastIndexOf(SEP) + 1) + '”，没有覆盖它；请换个名字或直接选它');
    }
    await writeText(file, payload.json);
    return { name: file.slice(file.lastIndexOf(SEP) + 1) };
  },
  async importLib() {
    const file = await native('openDialog', { types: ['json'], title: '导入Glyphary资料库' });
    if (!file) return null;
    // The file is read whole: a huge one would stall the panel (an export of 10,000 families is ~6 MB).
    await refuseHuge(file, '文件太大（超过 64 MB），不能导入');
    const text = await native('readText', { path: file });
    return { json: text == null ? null : text };
  },
  async openTxt() {
    const file = await native('openDialog', { types: ['txt'], title: '选择字体名单（TXT）' });
    if (!file) return null;
    await refuseHuge(file, '文件太大（超过 64 MB），不能读取');
    const text = await native('readText', { path: file });
    return { text: (text == null ? '' : String(text)).replace(/^\uFEFF/, '') };
  },
  copy(payload) {
    return native('copy', { text: String(payload.text) });
  },
  reveal(payload) {
    return native('reveal', { path: String(payload.file) });
  },
  uiResult() {
    return true;
  },
  service(payload) {
    return native('service', payload);
  },
  shop(payload) {
    // Without an address the native side opens the product website.
    return native('shop', { url: payload.url == null ? '' : String(payload.url) });
  },
  selfUpdate() {
    return native('selfUpdate', {});
  },
  theme() {
    return themeNo();
  },
};

async function handle(method, payload) {
  await ready;
  if (typeof method !== 'string' || !Object.prototype.hasOwnProperty.call(requests, method))
    throw new Error('不支持的操作：' + method);
  return requests[method](payload);
}
