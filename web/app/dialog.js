// The one dialog of the panel: a title, a message, an optional field and two buttons.

// Removes the handlers of the dialog now shown. Only one set is bound at a time, so a dialog that
// was closed without an answer can never answer the next one.
let dropDialog = null;

// options: title, msg (markup: callers escape what they put in), input (the field's placeholder;
// the field shows only when given), value, ok, danger, alone (no cancel button), dismissed.
// Resolves with the field's text (or true without a field) on confirm (its button or Enter),
// null on cancel; a dialog hidden any other way (Escape outside the field, another dialog)
// resolves with `dismissed` when that option is given, else leaves its promise waiting.
function dialog(options) {
  const o = isObject(options) ? options : {};
  const sheet = pageEl('dialog');
  const title = pageEl('dlgTitle');
  const msg = pageEl('dlgMsg');
  const input = pageEl('dlgInput');
  const no = pageEl('dlgNo');
  const ok = pageEl('dlgOk');
  if (dropDialog) dropDialog();
  const hasField = o.input !== undefined && o.input !== null && o.input !== false;
  title.textContent = o.title === undefined || o.title === null ? '' : String(o.title);
  msg.innerHTML = o.msg ? String(o.msg) : '';
  msg.hidden = !o.msg;
  input.hidden = !hasField;
  input.placeholder = hasField && typeof o.input === 'string' ? o.input : '';
  input.value = hasField && o.value !== undefined && o.value !== null ? String(o.value) : '';
  no.hidden = Boolean(o.alone);
  ok.textContent = o.ok ? String(o.ok) : '确定';
  ok.classList.toggle('danger', Boolean(o.danger));
  ok.classList.toggle('primary', !o.danger);

  return new Promise((resolve) => {
    // The keys go to the dialog while it shows, and come back to where they were after it.
    const back = document.activeElement;
    const answer = (value) => {
      drop();
      sheet.classList.remove('show');
      resolve(value);
    };
    const onOk = () => answer(hasField ? input.value : true);
    const onNo = () => answer(null);
    // Heard before the page's own keys, which must not see these (Enter applies a family, and
    // would press again the button the dialog came from): Enter confirms, or cancels on the
    // cancel button; Escape in the field cancels. Escape elsewhere is the page's: it hides every
    // sheet, the dialog without an answer.
    const onKey = (event) => {
      if (event.isComposing || event.keyCode === 229) return;
      const enter = event.key === 'Enter';
      if (!enter && !(event.key === 'Escape' && event.target === input)) return;
      event.preventDefault();
      event.stopPropagation();
      if (enter && event.target !== no) onOk();
      else onNo();
    };
    function drop() {
      ok.removeEventListener('click', onOk);
      no.removeEventListener('click', onNo);
      document.removeEventListener('keydown', onKey, true);
      if (dropDialog === hidden) dropDialog = null;
      const focused = document.activeElement;
      if (back && back !== focused && back.isConnected && (!focused || focused === document.body || sheet.contains(focused))) back.focus();
    }
    // Hidden without an answer: only a caller that asked for it hears of it.
    function hidden() {
      drop();
      if (Object.prototype.hasOwnProperty.call(o, 'dismissed')) resolve(o.dismissed);
    }
    ok.addEventListener('click', onOk);
    no.addEventListener('click', onNo);
    document.addEventListener('keydown', onKey, true);
    dropDialog = hidden;
    sheet.classList.add('show');
    if (!hasField) {
      ok.focus();
      return;
    }
    setTimeout(() => {
      if (dropDialog !== hidden) return;
      input.focus();
      input.select();
    }, 30);
  });
}
