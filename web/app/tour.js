// The five-page welcome tour: by itself at the first start (covering the panel), and from the menu
// item 使用教程 (over the panel on a mask that closes it when clicked).

let tourAt = 0;
let tourBound = false;

function tourPages() {
  const tour = pageEl('tour');
  return tour ? [...tour.querySelectorAll('.tpage')] : [];
}

// Bound on first use, so the tour costs nothing until it opens.
function bindTour() {
  if (tourBound) return;
  tourBound = true;
  const tour = pageEl('tour');
  tour.addEventListener('click', (event) => {
    if (event.target === tour && tour.classList.contains('over')) closeTour();
  });
  pageEl('tourSkip').addEventListener('click', closeTour);
  pageEl('tourPrev').addEventListener('click', () => tourGo(tourAt - 1));
  pageEl('tourNext').addEventListener('click', () => {
    if (tourAt >= tourPages().length - 1) closeTour();
    else tourGo(tourAt + 1);
  });
}

function openTour(over) {
  const tour = pageEl('tour');
  if (!tour) return;
  bindTour();
  tour.classList.toggle('over', Boolean(over));
  tour.classList.add('show');
  tourGo(0);
}

function tourGo(i) {
  const tour = pageEl('tour');
  const pages = tourPages();
  if (!tour || !pages.length) return;
  const n = Math.trunc(Number(i)) || 0;
  tourAt = Math.min(pages.length - 1, Math.max(0, n));
  const last = tourAt === pages.length - 1;
  pages.forEach((page, k) => page.classList.toggle('on', k === tourAt));
  pageEl('tourDots').innerHTML = pages.map((_, k) => (k === tourAt ? '<i class="on"></i>' : '<i></i>')).join('');
  pageEl('tourPrev').hidden = tourAt === 0;
  pageEl('tourSkip').hidden = last;
  pageEl('tourNext').textContent = !last ? '下一步' : tour.classList.contains('over') ? '知道了' : '开始使用';
}

function closeTour() {
  pageEl('tour')?.classList.remove('show');
}

// The menu's 使用教程.
function showTour() {
  openTour(true);
}
