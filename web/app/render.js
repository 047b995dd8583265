// Drawing the whole panel: the list size, then the view tabs, the filter area and the list.

function render() {
  document.body.style.setProperty('--fs', S.fs + 'px');
  drawingWithOneBasePass(() => {
    renderViews();
    renderFilters();
    renderList();
  });
}
