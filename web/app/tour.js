// (being written)
function showTour() {
  toast('使用教程还没有做好');
}
