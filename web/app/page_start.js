// The page's own start, once every panel source has loaded: controls are bound once, the theme is
// asked for (a failure leaves the default scheme) and boot runs without waiting for it.
bindFilterControls();
bindListControls();
bindListClicks();
bindApplyControls();
bindMenus();
bindPreviewControls();
bindPreviewImages();
showSize(S.fs);
Host.call('theme', {}).then(setTheme, () => {});
boot();
