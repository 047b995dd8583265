// (being written)
function bindMenus() {}
