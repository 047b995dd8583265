// The 不缺字 box: the families that hold every character of the preview text, asked of the host
// layer once per text. Only the latest request may set them.

let coverSeq = 0;
let coverAsk = null; // { text, done } of the request on its way

function updateCover() {
  const t = S.pt.trim();
  if (!S.cover || !t) {
    coverSeq++;
    coverAsk = null;
    S.coverSet = null;
    pageEl('count')?.classList.remove('scanning');
    return Promise.resolve();
  }
  if (t === S.coverText && S.coverSet) return Promise.resolve();
  if (coverAsk && coverAsk.text === t) return coverAsk.done;
  const count = pageEl('count');
  if (count) {
    count.textContent = '正在检查哪些字体不缺字…';
    count.classList.add('scanning');
  }
  const seq = ++coverSeq;
  const finish = () => {
    coverAsk = null;
    pageEl('count')?.classList.remove('scanning');
  };
  const done = Host.call('cover', { text: t }).then(
    (ids) => {
      if (seq !== coverSeq) return;
      finish();
      S.coverSet = new Set(Array.isArray(ids) ? ids.filter((id) => typeof id === 'string') : []);
      S.coverText = t;
    },
    (error) => {
      if (seq !== coverSeq) return;
      finish();
      toast(errorText(error));
      S.coverSet = null;
    },
  );
  coverAsk = { text: t, done };
  return done;
}

// A new family list: the set belongs to the old one, and so does a request on its way.
function dropCover() {
  coverSeq++;
  coverAsk = null;
  S.coverSet = null;
  S.coverText = '';
}

function onCoverChange(event) {
  S.cover = Boolean(event.target.checked);
  if (S.cover && !S.pt.trim()) toast('在左边输入要检查的文字');
  updateCover().then(refilter);
}
