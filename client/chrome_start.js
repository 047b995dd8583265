// Builds the window chrome once the document is ready. It comes last so that every part of the
// host layer the chrome calls into is defined by then.

watchColourScheme();
if (typeof document !== 'undefined') {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', inject, { once: true });
  else inject();
}
ready.then(renderChrome, () => {});
