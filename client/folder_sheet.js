// The folder sheet 字体添加. This build does not carry it yet: with no folder list on the page there
// is nothing to redraw.

function renderFolders() {}
