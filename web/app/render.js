// Drawing the whole panel: the list size, then the view tabs, the filter area and the list.

// The list size on the body: `--fs` for the rows, `--fs2` for the style lines (0.72 × the size,
// rounded like the size their images are drawn at).
function showListSize(fs) {
  document.body.style.setProperty('--fs', fs + 'px');
  document.body.style.setProperty('--fs2', Math.round(fs * 0.72) + 'px');
}

function render() {
  showListSize(S.fs);
  drawingWithOneBasePass(() => {
    renderViews();
    renderFilters();
    renderList();
  });
}
