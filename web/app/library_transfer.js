// (being written)
function exportLibrary() {
  toast('导出资料库还没有做好');
}

function importLibrary() {
  toast('导入资料库还没有做好');
}
