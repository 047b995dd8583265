// InDesign entries (ExtendScript, ES3). Every call starts in a fresh script environment, so the
// try-font mode is kept in InDesign's process environment: QUILLON_ID_TRIAL is empty (no mode),
// "on" (started, nothing previewed yet) or "applied" (a preview is the last undo step).
// Fonts are always set as font objects: a "family<tab>style" name with a Chinese style would make
// InDesign pick the family's first style.
var QLH = (function () {
  var TRIAL_VAR = 'QUILLON_ID_TRIAL';
  var UNIT = '处文字';
  var TEXT_KINDS = {
    Text: true,
    Character: true,
    Word: true,
    Line: true,
    Paragraph: true,
    TextColumn: true,
    TextStyleRange: true
  };

  function trialState() {
    var value = $.getenv(TRIAL_VAR);
    return value ? String(value) : '';
  }

  // The whole list is read in one go: asking font by font is slow with thousands of fonts.
  function findFont(ps, hint) {
    var all = app.fonts.everyItem();
    var names = all.postscriptName;
    for (var i = 0; i < names.length; i++) if (names[i] === ps) return app.fonts.item(i);
    if (!hint || (!hint.family && !hint.familyZh)) return null;
    var families = all.fontFamily;
    var styles = all.fontStyleName;
    for (var j = 0; j < families.length; j++) {
      var family = families[j];
      var style = styles[j];
      if ((family === hint.family || family === hint.familyZh) && (style === hint.style || style === hint.styleZh))
        return app.fonts.item(j);
    }
    return null;
  }

  function kindOf(item) {
    try {
      return item.constructor.name;
    } catch (e) {
      return '';
    }
  }

  function textTargets() {
    if (app.documents.length === 0) throw new Error('没有打开的文档。');
    var sel = app.selection;
    var targets = [];
    for (var i = 0; i < sel.length; i++) {
      var item = sel[i];
      if (!item || !item.isValid) continue;
      var kind = kindOf(item);
      if (kind === 'TextFrame') targets.push(item.texts.item(0));
      else if (kind === 'InsertionPoint') targets.push(item.parentStory.texts.item(0));
      else if (TEXT_KINDS.hasOwnProperty(kind)) targets.push(item);
      else if (kind === 'Story') targets.push(item.texts.item(0));
      else if (kind === 'Group') {
        var inner = item.allPageItems;
        for (var j = 0; j < inner.length; j++) if (kindOf(inner[j]) === 'TextFrame') targets.push(inner[j].texts.item(0));
      }
    }
    return targets;
  }

  function undoOnce() {
    try {
      app.activeDocument.undo();
    } catch (e) {}
  }

  // One undo step named label. Targets that refuse the font are skipped; only a total refusal fails.
  function setFont(targets, font, label) {
    var failed = 0;
    var lastError = null;
    app.doScript(
      function () {
        for (var i = 0; i < targets.length; i++) {
          try {
            targets[i].appliedFont = font;
          } catch (e) {
            failed++;
            lastError = e;
          }
        }
      },
      ScriptLanguage.JAVASCRIPT,
      undefined,
      UndoModes.ENTIRE_SCRIPT,
      label
    );
    if (targets.length && failed === targets.length)
      throw new Error('字体没有应用上：' + (lastError && lastError.message ? lastError.message : String(lastError)));
  }

  function has(ps, hint) {
    return findFont(ps, hint) !== null;
  }

  function apply(ps, trial, hint) {
    var font = findFont(ps, hint);
    if (font === null) throw new Error('InDesign 里还没有这个字体（' + ps + '）。');
    var targets = textTargets();
    if (!targets.length) throw new Error('先选中文字框，或在文字里选中一段。');
    if (trial && trialState() === 'applied') {
      undoOnce();
      // The previous preview is gone: should this preview fail, a later undo must not hit the
      // user's own last step.
      $.setenv(TRIAL_VAR, 'on');
      // The undo may have replaced the objects the selection refers to.
      targets = textTargets();
      if (!targets.length) throw new Error('先选中文字框，或在文字里选中一段。');
    }
    setFont(targets, font, trial ? 'Quillon：试字' : 'Quillon：应用字体');
    if (trial && trialState() !== '') $.setenv(TRIAL_VAR, 'applied');
    return { count: targets.length, unit: UNIT };
  }

  function trialStart() {
    var targets = textTargets();
    if (!targets.length) throw new Error('先选中要试字的文字框。');
    $.setenv(TRIAL_VAR, 'on');
    return targets.length;
  }

  function trialEnd(keep) {
    var saved = trialState();
    $.setenv(TRIAL_VAR, '');
    if (saved === 'applied' && !keep && app.documents.length > 0) undoOnce();
    return true;
  }

  // The fonts the text really uses: the document's own font list names a collection file's first
  // style instead of the one in use.
  function docFonts() {
    if (app.documents.length === 0) return [];
    var stories = app.activeDocument.stories;
    var names = [];
    var seen = {};
    for (var i = 0; i < stories.length; i++) {
      var fonts = stories.item(i).textStyleRanges.everyItem().appliedFont;
      for (var j = 0; j < fonts.length; j++) {
        var font = fonts[j];
        if (!font || typeof font !== 'object') continue;
        var name = '';
        try {
          name = font.postscriptName;
        } catch (e) {
          name = '';
        }
        if (typeof name !== 'string' || !name || seen.hasOwnProperty('$' + name)) continue;
        seen['$' + name] = true;
        names.push(name);
      }
    }
    return names;
  }

  function docKey() {
    if (app.documents.length === 0) return '';
    var d = app.activeDocument;
    return d.name + '|' + d.modified;
  }

  return {
    has: has,
    apply: apply,
    trialStart: trialStart,
    trialEnd: trialEnd,
    docFonts: docFonts,
    docKey: docKey
  };
})();
