// The preview text field and the size slider of the footer.

const PT_DELAY = 120;
const FS_DELAY = 150;
const FS_MIN = 12;
const FS_MAX = 48;

let ptTimer = null;
let fsTimer = null;

// Shows a size on the slider, its number box, the slider's fill and the previews.
function showSize(fs) {
  const slider = pageEl('fs');
  const box = pageEl('fsv');
  if (slider) {
    slider.value = String(fs);
    slider.style.setProperty('--p', ((fs - FS_MIN) / (FS_MAX - FS_MIN)) * 100 + '%');
  }
  if (box) box.value = String(fs);
  showListSize(fs);
}

// Every painted preview takes the new size at once (its image scales with the box); the rows are
// measured again right away, keeping the top row in place, and the list is drawn again once the
// slider rests, which asks for the images at the new size.
function setSize(value) {
  const fs = Math.min(FS_MAX, Math.max(FS_MIN, Math.round(value)));
  const list = pageEl('list');
  const anchor = list ? topAnchor(list) : null;
  S.fs = fs;
  showSize(fs);
  librarySettings().fs = fs;
  save();
  resizeRows(anchor, true);
  clearTimeout(fsTimer);
  fsTimer = setTimeout(() => {
    fsTimer = null;
    renderList();
  }, FS_DELAY);
}

function onSizeInput(event) {
  const value = Number(event.target.value);
  if (Number.isFinite(value)) setSize(value);
}

// The number box takes a typed size when it is committed; anything else shows the current size again.
function onSizeBoxChange(event) {
  const value = Number(event.target.value);
  if (event.target.value !== '' && Number.isFinite(value)) setSize(value);
  else showSize(S.fs);
}

// The text is kept as typed, blanks included. With 不缺字 ticked, the coverage set follows the text
// before the list is drawn again, and the counts change with it.
function onPreviewInput() {
  clearTimeout(ptTimer);
  ptTimer = setTimeout(() => {
    ptTimer = null;
    S.pt = pageEl('pt').value;
    librarySettings().pt = S.pt;
    save();
    if (S.cover) {
      Promise.resolve().then(updateCover).catch((error) => console.error(error)).then(render);
      return;
    }
    renderList();
  }, PT_DELAY);
}

let previewBound = false;

// Run once by the page's start.
function bindPreviewControls() {
  if (previewBound) return;
  previewBound = true;
  pageEl('pt').addEventListener('input', onPreviewInput);
  pageEl('fs').addEventListener('input', onSizeInput);
  pageEl('fsv').addEventListener('change', onSizeBoxChange);
}
