// Photoshop entries (ExtendScript, ES3). Photoshop starts every call in a fresh script environment,
// so the try-font start is kept in its process environment: QUILLON_PS_TRIAL holds
// "<document id>|<index of the history state that was active>", or is empty.
var QLH = (function () {
  var TRIAL_VAR = 'QUILLON_PS_TRIAL';
  var UNIT = '个文字图层';
  var TEXT_LAYER_KIND = 3;
  var MAX_LAYER_INDEX = 3000;

  function cid(code) {
    return charIDToTypeID(code);
  }

  function sid(name) {
    return stringIDToTypeID(name);
  }

  function contains(list, value) {
    for (var i = 0; i < list.length; i++) if (list[i] === value) return true;
    return false;
  }

  function doc() {
    if (app.documents.length === 0) throw new Error('没有打开的文档。');
    return app.activeDocument;
  }

  function selectedIds() {
    var ref = new ActionReference();
    ref.putProperty(sid('property'), sid('targetLayersIDs'));
    ref.putEnumerated(cid('Dcmn'), cid('Ordn'), cid('Trgt'));
    var desc = executeActionGet(ref);
    var ids = [];
    if (!desc.hasKey(sid('targetLayersIDs'))) return ids;
    var list = desc.getList(sid('targetLayersIDs'));
    for (var i = 0; i < list.count; i++) ids.push(list.getReference(i).getIdentifier());
    return ids;
  }

  function isTextLayer(id) {
    try {
      var ref = new ActionReference();
      ref.putProperty(sid('property'), sid('layerKind'));
      ref.putIdentifier(cid('Lyr '), id);
      return executeActionGet(ref).getInteger(sid('layerKind')) === TEXT_LAYER_KIND;
    } catch (e) {
      return false;
    }
  }

  // The document check comes first so that its message wins over "nothing selected".
  function selectedTextIds() {
    doc();
    var ids = selectedIds();
    var text = [];
    for (var i = 0; i < ids.length; i++) if (isTextLayer(ids[i])) text.push(ids[i]);
    return text;
  }

  // Photoshop renames some fonts (names with spaces, duplicates), so the family and style of the
  // hint are tried when the PostScript name is not listed. Null when nothing fits.
  function resolveFont(ps, hint) {
    try {
      app.fonts.getByName(ps);
      return ps;
    } catch (e) {}
    if (!hint || (!hint.family && !hint.familyZh)) return null;
    var fonts = app.fonts;
    for (var i = 0; i < fonts.length; i++) {
      var font = fonts[i];
      var family = font.family;
      var style = font.style;
      if ((family === hint.family || family === hint.familyZh) && (style === hint.style || style === hint.styleZh))
        return font.postScriptName;
    }
    return null;
  }

  function domTextLayers(container, ids, found) {
    var layers = container.layers;
    for (var i = 0; i < layers.length; i++) {
      var layer = layers[i];
      if (layer.typename === 'LayerSet') domTextLayers(layer, ids, found);
      else if (contains(ids, layer.id) && layer.kind === LayerKind.TEXT) found.push(layer);
    }
    return found;
  }

  // One action sets every selected text layer at once; the layer-by-layer way is the fallback.
  function setSelectionFont(ps) {
    try {
      var ref = new ActionReference();
      ref.putProperty(sid('property'), sid('textStyle'));
      ref.putEnumerated(sid('textLayer'), cid('Ordn'), cid('Trgt'));
      var desc = new ActionDescriptor();
      desc.putReference(cid('null'), ref);
      var style = new ActionDescriptor();
      style.putString(sid('fontPostScriptName'), ps);
      desc.putObject(cid('T   '), sid('textStyle'), style);
      executeAction(cid('setd'), desc, DialogModes.NO);
    } catch (e) {
      var layers = domTextLayers(doc(), selectedTextIds(), []);
      for (var i = 0; i < layers.length; i++) layers[i].textItem.font = ps;
    }
  }

  function historyIndex(d) {
    var states = d.historyStates;
    var active = d.activeHistoryState;
    for (var i = states.length - 1; i >= 0; i--) if (states[i] == active) return i;
    return -1;
  }

  function readTrial() {
    var value = $.getenv(TRIAL_VAR);
    if (!value) return null;
    var parts = String(value).split('|');
    return { doc: parts[0], index: Number(parts[1]) };
  }

  // A start saved for another document, or a history state that no longer exists, is left alone.
  function returnToStart(trial) {
    var d = doc();
    if (!trial || String(d.id) !== trial.doc) return;
    var states = d.historyStates;
    if (!(trial.index >= 0 && trial.index < states.length)) return;
    d.activeHistoryState = states[trial.index];
  }

  function has(ps, hint) {
    return resolveFont(ps, hint) !== null;
  }

  function apply(ps, trial, hint) {
    var name = resolveFont(ps, hint);
    if (name === null) throw new Error('Photoshop 里还没有这个字体（' + ps + '）。');
    var ids = selectedTextIds();
    if (!ids.length) throw new Error('先在图层面板选中要改的文字图层。');
    // Each preview starts again from the try-font start, so previews never pile up in the history.
    if (trial) {
      var saved = readTrial();
      if (saved) returnToStart(saved);
    }
    $.global.__quillonPs = name;
    doc().suspendHistory(trial ? 'Quillon：试字' : 'Quillon：应用字体', 'QLH.__set()');
    return { count: ids.length, unit: UNIT };
  }

  // Runs inside suspendHistory, so the whole change is one history state.
  function set() {
    setSelectionFont($.global.__quillonPs);
  }

  function trialStart() {
    var ids = selectedTextIds();
    if (!ids.length) throw new Error('先在图层面板选中要试字的文字图层。');
    var d = doc();
    $.setenv(TRIAL_VAR, String(d.id) + '|' + historyIndex(d));
    return ids.length;
  }

  function trialEnd(keep) {
    var saved = readTrial();
    $.setenv(TRIAL_VAR, '');
    if (saved && !keep && app.documents.length > 0) returnToStart(saved);
    return true;
  }

  function layerFonts(index, names, seen) {
    var layer;
    var ranges;
    try {
      var ref = new ActionReference();
      ref.putIndex(cid('Lyr '), index);
      layer = executeActionGet(ref);
      if (!layer.hasKey(sid('textKey'))) return;
      ranges = layer.getObjectValue(sid('textKey')).getList(sid('textStyleRange'));
    } catch (e) {
      return;
    }
    for (var j = 0; j < ranges.count; j++) {
      var name;
      try {
        name = ranges.getObjectValue(j).getObjectValue(sid('textStyle')).getString(sid('fontPostScriptName'));
      } catch (e2) {
        continue;
      }
      if (name && !seen.hasOwnProperty('$' + name)) {
        seen['$' + name] = true;
        names.push(name);
      }
    }
  }

  function docFonts() {
    if (app.documents.length === 0) return [];
    var ref = new ActionReference();
    ref.putProperty(cid('Prpr'), cid('NmbL'));
    ref.putEnumerated(cid('Dcmn'), cid('Ordn'), cid('Trgt'));
    var count = executeActionGet(ref).getInteger(cid('NmbL'));
    var names = [];
    var seen = {};
    for (var i = 0; i <= count && i < MAX_LAYER_INDEX; i++) layerFonts(i, names, seen);
    return names;
  }

  function docKey() {
    if (app.documents.length === 0) return '';
    var d = app.activeDocument;
    return d.id + '|' + d.historyStates.length;
  }

  return {
    has: has,
    apply: apply,
    __set: set,
    trialStart: trialStart,
    trialEnd: trialEnd,
    docFonts: docFonts,
    docKey: docKey
  };
})();
