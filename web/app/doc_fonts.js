// The fonts of the design application's current document, for the 本文档 view. Only the latest
// request may fill the set: a reply about the previous document is dropped.

let docSeq = 0;

function loadDocFonts() {
  const seq = ++docSeq;
  return Host.call('docFonts', {}).then(
    (names) => {
      if (seq !== docSeq) return;
      S.docFonts = new Set(Array.isArray(names) ? names.filter((name) => typeof name === 'string') : []);
      render();
    },
    (error) => {
      if (seq !== docSeq) return;
      S.docFonts = new Set();
      toast(errorText(error));
      render();
    },
  );
}

function docChanged() {
  if (S.view === 'doc') {
    loadDocFonts();
    return;
  }
  docSeq++;
  S.docFonts = null;
}

Host.on('docChanged', docChanged);
