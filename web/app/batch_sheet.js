// The batch-tagging sheet `#sheetTxt`: a list written or read from a file, checked, then applied.

function openTxtSheet() {
  pageEl('txtres').innerHTML = '';
  pageEl('sheetTxt').classList.add('show');
}

// Writes the report of the text area's list; returns its matches, or null when it holds no pair.
function checkTxt() {
  const result = checkList(pageEl('txt').value);
  pageEl('txtres').innerHTML = result.html;
  return result.matches;
}

function applyTxt() {
  const matches = checkTxt();
  if (!matches || !matches.length) return;
  const n = tagMatches(matches);
  save();
  closeSheets();
  render();
  toast('已给 ' + n + ' 个字体加上标签');
}

function readTxtFile() {
  Host.call('openTxt', {}).then((reply) => {
    if (!isObject(reply) || reply.text === undefined || reply.text === null) return;
    pageEl('txt').value = String(reply.text);
    checkTxt();
  }, (error) => toast(errorText(error), 3000));
}

function bindBatchSheet() {
  pageEl('txtFile').addEventListener('click', readTxtFile);
  pageEl('txtCheck').addEventListener('click', checkTxt);
  pageEl('txtApply').addEventListener('click', applyTxt);
}
