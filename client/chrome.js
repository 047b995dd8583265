// The window chrome the host layer draws: title bar, toast, theme. This build carries only the page
// colour number; the bar itself comes with the window chrome.

// 2 is the dark scheme, 4 the light one; "auto" follows the system's colour scheme.
function themeNo() {
  if (settings.theme === 'dark') return 2;
  if (settings.theme === 'light') return 4;
  const dark = typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
  return dark ? 2 : 4;
}

// Without the title bar a toast's text still reaches the page log.
function toastBar(text) {
  console.warn(text);
}

function renderBar() {}
