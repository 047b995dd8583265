// The one dialog of the panel: a title, a message, an optional field and two buttons.

// Removes the handlers of the dialog now shown. Only one set is bound at a time, so a dialog that
// was closed without an answer can never answer the next one.
let dropDialog = null;

// options: title, msg (markup: callers escape what they put in), input (the field's placeholder;
// the field shows only when given), value, ok, danger, alone (no cancel button), dismissed.
// Resolves with the field's text (or true without a field) on confirm, null on cancel; a dialog
// hidden any other way (Escape, another dialog) resolves with `dismissed` when that option is
// given, else leaves its promise waiting.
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
    const answer = (value) => {
      drop();
      sheet.classList.remove('show');
      resolve(value);
    };
    const onOk = () => answer(hasField ? input.value : true);
    const onNo = () => answer(null);
    // The page's own keys (Enter applies, Escape leaves try-font mode) must not see these.
    const onKey = (event) => {
      if (event.key !== 'Enter' && event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      answer(event.key === 'Enter' ? input.value : null);
    };
    function drop() {
      ok.removeEventListener('click', onOk);
      no.removeEventListener('click', onNo);
      input.removeEventListener('keydown', onKey);
      if (dropDialog === hidden) dropDialog = null;
    }
    // Hidden without an answer: only a caller that asked for it hears of it.
    function hidden() {
      drop();
      if (Object.prototype.hasOwnProperty.call(o, 'dismissed')) resolve(o.dismissed);
    }
    ok.addEventListener('click', onOk);
    no.addEventListener('click', onNo);
    if (hasField) input.addEventListener('keydown', onKey);
    dropDialog = hidden;
    sheet.classList.add('show');
    if (hasField) {
      setTimeout(() => {
        if (dropDialog !== hidden) return;
        input.focus();
        input.select();
      }, 30);
    }
  });
}
