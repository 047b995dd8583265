// The window chrome the host layer draws: title bar, toast, theme. This build does not carry it yet.

function themeNo() {
  throw notBuilt('窗口外观');
}

// Without the title bar a toast's text still reaches the page log.
function toastBar(text) {
  console.warn(text);
}

function renderBar() {}
