// Drawing the whole panel: the list size, then the view tabs, the filter area and the list.

// The list size on the body: `--fs` for the rows, `--fs2` for the style lines (0.72 × the size,
// rounded like the size their images are drawn at), and the heights of their preview boxes, `--ph`
// and `--ph2`, whole device pixels.
function showListSize(fs) {
  const fs2 = Math.round(fs * 0.72);
  const body = document.body.style;
  body.setProperty('--fs', fs + 'px');
  body.setProperty('--fs2', fs2 + 'px');
  body.setProperty('--ph', previewBoxHeight(fs) + 'px');
  body.setProperty('--ph2', previewBoxHeight(fs2) + 'px');
  body.setProperty('--gh', previewBoxHeight(GLYPH_SIZE) + 'px');
}

// Every write comes before the reads, so that the whole drawing lays the page out once: the row at
// the top of the list is read from the layout of the last frame, before anything changes; the
// group heads measure their groups after the list is drawn, in the layout that measured its rows.
function render() {
  const list = pageEl('list');
  const anchor = list ? topAnchor(list) : null;
  showListSize(S.fs);
  drawingWithOneBasePass(() => {
    renderViews();
    const heads = fillFilters();
    renderList(anchor);
    heads();
  });
}
