// (being written)
function manualUpdate() {
  toast('检查更新还没有做好');
}
