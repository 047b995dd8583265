// (being written)
function bindApplyControls() {}
