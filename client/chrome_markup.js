// The skeletons of the elements the host layer adds to the panel page. Fixed texts only: whatever
// comes from outside is filled in later through textContent or `esc`.

// Where the program keeps running after its window closes.
const BG_WHERE = '托盘';

function svg(paths) {
  return '<svg class="ic" viewBox="0 0 16 16">' + paths + '</svg>';
}

const ICONS = {
  pin: svg('<path d="M6 2.5h4l-.5 4 2.5 2.5H4l2.5-2.5z"/><path d="M8 9v4.5"/>'),
  sun: svg('<circle cx="8" cy="8" r="3"/><path d="M8 1.5V3M8 13v1.5M1.5 8H3M13 8h1.5M3.4 3.4l1 1M11.6 11.6l1 1M3.4 12.6l1-1M11.6 4.4l1-1"/>'),
  moon: svg('<path d="M13 9.5A5.5 5.5 0 0 1 6.5 3a5.5 5.5 0 1 0 6.5 6.5z"/>'),
  auto: svg('<circle cx="8" cy="8" r="5.5"/><path class="half" d="M8 2.5a5.5 5.5 0 0 1 0 11z"/>'),
  folder: svg('<path d="M2 4.5h4l1.5 1.5H14v6.5H2z"/>'),
  addFolder: svg('<path d="M2 4.5h4l1.5 1.5H14v6.5H2z"/><path d="M8 7.5V11M6.25 9.25h3.5"/>'),
  dock: svg('<path d="M13.5 2.5v11"/><rect x="3" y="5" width="7" height="6" rx="1"/>'),
  keys: svg('<rect x="1.5" y="4" width="13" height="8" rx="1.5"/><path d="M4 6.5h.01M6.5 6.5h.01M9 6.5h.01M11.5 6.5h.01M5 9.5h6"/>'),
  close: svg('<path d="M4 4l8 8M12 4l-8 8"/>'),
  minimize: svg('<path d="M3 8h10"/>'),
  maximize: svg('<path d="M4 4h8v8H4z"/>'),
};

// An element of the page, or null; also null where the host layer runs without a page (tests).
function byId(id) {
  if (typeof document === 'undefined' || typeof document.getElementById !== 'function') return null;
  return document.getElementById(id);
}

// One element from a fixed piece of markup.
function fromHtml(html) {
  const box = document.createElement('div');
  box.innerHTML = html.trim();
  return box.firstElementChild;
}

function barElement() {
  return fromHtml(`
<div id="cbar" class="cbar">
  <span id="cDot" class="dot"></span>
  <span id="cTarget" class="tn">正在查找设计软件…</span>
  <button id="cPermBtn" class="warn" type="button" hidden>重新授权</button>
  <button id="cTheme" class="pin" type="button" title="外观"></button>
  <button id="cPin" class="pin" type="button" title="窗口置顶">${ICONS.pin}</button>
</div>`);
}

function permCardElement() {
  return fromHtml(`
<div id="pcard" class="pcard">
  <div id="pcardMsg"></div>
  <div class="row">
    <button id="pcAsk" class="btn pri" type="button">重新请求授权</button>
    <button id="pcSet" class="btn" type="button">打开系统设置</button>
    <button id="pcClose" class="btn" type="button">关闭</button>
  </div>
  <div id="pcHint" class="hint2">点「重新请求授权」后，Glyphary会自动重启一下，系统会再弹一次「允许Glyphary控制…」，请点「允许」。如果没弹出来，就点「打开系统设置」，在「自动化」里找到「Glyphary」，把对应软件的开关打开。</div>
</div>`);
}

function folderSheetElement() {
  return fromHtml(`
<div id="cSettings" class="sheet center cset">
  <div class="box">
    <div class="sh"><h3>字体添加</h3></div>
    <p class="hint">不用安装：加进来的字体在列表里能直接预览，点一下就临时启用给设计软件用。新版 Photoshop、Illustrator 要重启后才看得到新启用的字体。</p>
    <div class="addsrc">
      <button id="cFAdd" class="src" type="button"><span class="ic loc">${ICONS.folder}</span><span class="t"><b>本地文件夹</b><span>电脑、移动硬盘、NAS 里的字体</span></span></button>
      <div id="cClouds"></div>
    </div>
    <h4>已添加</h4>
    <div id="cFlist" class="flist"></div>
    <div class="btns"><button id="cFDone" class="btn pri" type="button">完成</button></div>
  </div>
</div>`);
}

function winSheetElement() {
  return fromHtml(`
<div id="cWinSet" class="sheet center cwin">
  <div class="box">
    <div class="sh"><h3>快捷键与后台运行</h3></div>
    <h4>呼出快捷键</h4>
    <div class="hkrow"><button id="hkBtn" class="btn hk" type="button"></button><button id="hkClr" type="button">清除</button></div>
    <p id="hkMsg" class="hint"></p>
    <h4>关闭窗口时</h4>
    <label class="toggle"><input id="bgChk" type="checkbox">在${BG_WHERE}里继续运行</label>
    <p class="hint">点关闭按钮或按 Ctrl+Q 后Glyphary缩到托盘里（任务栏里不显示；桌面没有托盘时缩到任务栏），单击托盘图标或按快捷键叫出来；要彻底退出，右键托盘图标选「退出Glyphary」。关掉这一项，关闭窗口就直接退出。</p>
    <div class="btns"><button id="cQuit" class="btn l" type="button">退出Glyphary</button><button id="cWDone" class="btn pri" type="button">完成</button></div>
  </div>
</div>`);
}

const DOCK_TITLE = '窗口拖到屏幕左右边缘（Windows 还有顶部）后，鼠标移开就缩进去，只露出一条细边；鼠标碰到细边再弹出来';

// The host's items at the top of the "⋯" menu, and the rule that parts them from the panel's own.
function menuItemElements() {
  return [
    fromHtml(`<button class="mi" type="button" data-a="clientSettings">${ICONS.addFolder}字体添加…</button>`),
    fromHtml(`<button id="cDockMi" class="mi" type="button" data-a="clientDock" title="${DOCK_TITLE}"></button>`),
    fromHtml(`<button id="cWinMi" class="mi" type="button" data-a="clientWin">${ICONS.keys}快捷键与后台运行…<span class="k"></span></button>`),
    document.createElement('hr'),
  ];
}
