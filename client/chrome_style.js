// The host layer's style sheet: its title bar, window buttons, card, sheets, toast and edge strip,
// and the program's own palettes for the two colour schemes it uses (2 dark, 4 light), laid over
// the panel's. Fixed text: nothing from outside ever goes in here. The palettes (`PALETTE_CSS`, the
// ORDER entry "@palettes") are written from palettes.json by the build, which gives the window the
// same text, so the page's first frame has them before this sheet arrives.

function clientCss() {
  return PALETTE_CSS + `
:root, body, .head { --tb: 30px; }
body { padding-top: var(--tb); }
.head { padding-top: 4px; }
:root[data-t="4"] .search { border-color: var(--line2); }
::selection { background: var(--ac); color: #fff; }

.cbar {
  position: fixed; top: 0; left: 0; right: 0; height: var(--tb); z-index: 60;
  display: flex; align-items: center; gap: 4px; padding: 0 10px 0 88px;
  font-size: 11px; color: var(--tx2); background: var(--bg);
  user-select: none; -webkit-user-select: none; cursor: default;
}
.cbar .dot { flex: none; width: 7px; height: 7px; border-radius: 50%; background: var(--tx3); }
.cbar .dot.ps { background: #31A8FF; }
.cbar .dot.ai { background: #FF9A00; }
.cbar .dot.id { background: #FF3366; }
.cbar .dot.cdr { background: #3DB54A; }
.cbar .dot.bad { background: transparent; box-shadow: inset 0 0 0 1.5px var(--danger); }
.cbar .tn { flex: 1; min-width: 0; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.cbar button { flex: none; font-size: 11px; color: var(--ac); padding: 2px 4px; border-radius: 5px; }
.cbar button:hover { background: var(--ac-soft); }
.cbar .warn { color: var(--danger); }
.cbar .pin { display: flex; align-items: center; justify-content: center; width: 30px; height: 24px; padding: 0; color: var(--tx3); }
.cbar .pin .ic { width: 13px; height: 13px; }
.cbar .pin.on { color: var(--ac); background: var(--ac-soft); }
.cbar .pin.on .ic { fill: currentColor; }
.cbar .pin .ic .half { fill: currentColor; stroke: none; }

/* The window buttons sit in the slot the bar keeps free at its left. */
.cbar .wbtns { position: absolute; left: 8px; top: 0; height: var(--tb); display: flex; align-items: center; }
.cbar .wbtns button { position: relative; width: 20px; height: 20px; padding: 0; border-radius: 50%; display: flex; align-items: center; justify-content: center; color: transparent; }
.cbar .wbtns button:hover { background: none; }
.cbar .wbtns button::before { content: ""; position: absolute; width: 12px; height: 12px; border-radius: 50%; background: var(--wb); box-shadow: inset 0 0 0 .5px rgba(0,0,0,.2); }
.cbar .wbtns .ic { position: relative; width: 8px; height: 8px; stroke-width: 2; }
.cbar .wbtns:hover button, .cbar .wbtns button:focus-visible { color: rgba(0,0,0,.55); }
.cbar .wbtns button:focus-visible { outline: 1px solid var(--ac); }
.cbar .wbtns .wclose { --wb: #ff5f57; }
.cbar .wbtns .wmin { --wb: #febc2e; }
.cbar .wbtns .wmax { --wb: #28c840; }

.pcard {
  display: none; margin: 8px 10px 0; padding: 10px; border: 1px solid var(--danger); border-radius: 8px;
  background: var(--bg2); font-size: 11.5px; line-height: 1.6;
}
.pcard.show { display: block; }
/* The panel's list rows are also .row: the card's button row takes none of their look. */
.pcard .row { display: flex; gap: 6px; margin-top: 8px; padding: 0; border: 0; }
.pcard .row:hover { background: none; }
.pcard .row button { padding: 3px 10px; border-radius: 6px; border: 1px solid var(--line2); background: var(--bg2); color: var(--tx); }
.pcard .hint2 { margin-top: 6px; color: var(--tx3); font-size: 10.5px; }

.btn.pri, .pcard .btn.pri, .badge, #ftog .badge { background: linear-gradient(135deg, #ee5a40, #c8361f); color: #fff8ef; }
.btn.pri, .pcard .btn.pri {
  border-color: transparent;
  box-shadow: inset 0 1px 0 rgba(255,255,255,.22), 0 2px 8px rgba(200,54,31,.6);
}

#cToast {
  position: fixed; left: 50%; top: calc(var(--tb) + 6px); transform: translateX(-50%); z-index: 50;
  max-width: 92%; padding: 5px 10px; border-radius: 7px; font-size: 11px;
  background: var(--tx); color: var(--bg); opacity: 0; transition: opacity .2s; pointer-events: none; text-align: center;
}
#cToast.show { opacity: 1; }

.cdock { display: none; position: fixed; z-index: 500; pointer-events: none; background: var(--bg3); }
.cdock::after { content: ""; position: absolute; background: var(--ac); border-radius: 3px; }
body.dk-l .cdock, body.dk-r .cdock { display: block; top: 0; bottom: 0; width: 6px; }
body.dk-l .cdock { right: 0; }
body.dk-r .cdock { left: 0; }
body.dk-l .cdock::after, body.dk-r .cdock::after { width: 3px; height: 64px; top: 50%; margin-top: -32px; }
body.dk-l .cdock::after { right: 1.5px; }
body.dk-r .cdock::after { left: 1.5px; }
body.dk-t .cdock { display: block; left: 0; right: 0; bottom: 0; height: 6px; }
body.dk-t .cdock::after { width: 64px; height: 3px; top: 1.5px; left: 50%; margin-left: -32px; }

.cset h4, .cwin h4 { margin: 10px 0 4px; font-size: 12px; font-weight: 600; }
.cset .box, .cwin .box { max-width: 380px; }
.addsrc { display: flex; flex-direction: column; gap: 6px; }
.src, .cloud {
  display: flex; align-items: center; gap: 10px; width: 100%; padding: 8px 10px; text-align: left;
  border: 1px solid var(--line); border-radius: 8px; background: var(--bg2); cursor: pointer;
}
.src:hover, .cloud:hover { border-color: var(--ac); }
.src .ic, .cloud .ic {
  width: 30px; height: 30px; flex: none; border-radius: 7px; display: flex; align-items: center; justify-content: center;
  color: #fff; font-weight: 700; font-size: 13px; stroke: none; fill: none;
}
.src .ic .ic, .cloud .ic .ic { width: 16px; height: 16px; stroke: currentColor; border-radius: 0; }
.ic.loc { background: var(--ac); }
.ic.baidu { background: #06A7FF; }
.ic.quark { background: linear-gradient(135deg, #7B5CFF, #3E7BFF); }
.src .t, .cloud .t { flex: 1; min-width: 0; display: flex; flex-direction: column; }
.src .t span, .cloud .t span { color: var(--tx3); font-size: 11px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.cloud .open { flex: none; color: var(--ac); font-size: 11px; }
.cloud .go { flex: none; color: var(--tx3); font-size: 11px; }
.cnote { color: var(--tx3); font-size: 10.5px; line-height: 1.5; }
.flist { flex: 1 1 auto; min-height: 0; overflow-y: auto; }
.frow2 { display: flex; flex-wrap: wrap; align-items: center; gap: 4px 8px; padding: 6px 2px; border-bottom: 1px solid var(--line); }
.frow2 .p { flex: 1; min-width: 0; font-weight: 600; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.frow2 .s { flex-basis: 100%; color: var(--tx3); font-size: 11px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.frow2 button { color: var(--ac); font-size: 11px; }
.frow2 .tag { margin-left: 4px; padding: 0 4px; border-radius: 3px; border: 1px solid var(--line2); color: var(--tx3); font-size: 10px; font-weight: 400; }
.frow2 .tag.baidu { color: #06A7FF; border-color: #06A7FF; }
.frow2 .tag.quark { color: #6A6CFF; border-color: #6A6CFF; }
.fempty { padding: 14px 4px; color: var(--tx3); }

.cwin .box { padding-left: 0; padding-right: 0; }
.cwin .sh { padding: 0 14px; }
.cwin h4 { margin: 10px 14px 4px; }
.cwin .hint { padding: 0 14px 6px; margin: 0; }
.cwin .hint.err { color: var(--danger); }
.cwin .hkrow { display: flex; gap: 8px; padding: 0 14px 6px; }
.cwin .hkrow button { padding: 5px 12px; border-radius: 6px; border: 1px solid var(--line2); background: var(--bg2); color: var(--tx); }
.cwin .hkrow button:hover { border-color: var(--tx3); }
.cwin .btns { padding-left: 14px; padding-right: 14px; }
.btn.l { margin-right: auto; }
.hk { min-width: 120px; font-weight: 600; letter-spacing: .5px; }
.hk.none { color: var(--tx3); font-weight: 400; }
.hk.rec { border-color: var(--ac); color: var(--ac); background: var(--ac-soft); }
.cwin .toggle { display: flex; align-items: center; gap: 6px; padding: 0 14px 6px; font-size: 12px; cursor: pointer; }
.cwin .toggle input { margin: 0; accent-color: var(--ac); }
`;
}
