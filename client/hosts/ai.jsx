// Illustrator entries (ExtendScript, ES3). Illustrator keeps script globals between calls, so the
// host object QL (try-font snapshot, font index cache) is defined once and kept; a script with
// another stamp replaces it. The build sets QL_STAMP from this file's content.
var QL_STAMP = 'ai-1';
var QL;
if (!QL || QL.__cv !== QL_STAMP) {
  QL = (function () {
    var UNIT = '个文字对象';
    var MAX_TRIAL_CHARS = 5000;
    var MAX_FRAMES = 3000;
    var MAX_RANGES = 400;
    // {t: [{r: TextRange} | {f: TextFrame}, each with runs [start, length, font name]], applied}
    var snap = null;
    // PostScript name -> index in app.textFonts; only grows, verified by name before use.
    var fontIdx = {};

    // Every member answers with a complete result text, written by common.jsx's QLJ, which is sent
    // ahead of every script, so it is there whenever a kept QL is called.
    function wrap(f) {
      return function () {
        return QLJ.run(f, arguments);
      };
    }

    function textTargets() {
      if (app.documents.length === 0) throw new Error('没有打开的文档。');
      var sel = app.activeDocument.selection;
      if (sel && sel.typename === 'TextRange') {
        // A bare cursor means the whole story.
        return [{ r: sel.length !== 0 ? sel : sel.story.textRange }];
      }
      var targets = [];
      if (sel && sel.length) walk(sel, targets);
      return targets;
    }

    function walk(items, targets) {
      for (var i = 0; i < items.length; i++) {
        var item = items[i];
        if (!item || item.locked || item.hidden) continue;
        if (item.typename === 'TextFrame') targets.push({ f: item });
        else if (item.typename === 'GroupItem') walk(item.pageItems, targets);
      }
    }

    function rangeOf(target) {
      return target.r ? target.r : target.f.textRange;
    }

    // Stretches of consecutive characters with the same font: [start, length, name].
    function runsOf(range) {
      var chars = range.characters;
      var runs = [];
      var name = null;
      for (var i = 0; i < chars.length; i++) {
        try {
          name = chars[i].characterAttributes.textFont.name;
        } catch (e) {}
        var last = runs.length ? runs[runs.length - 1] : null;
        if (last && last[2] === name) last[1]++;
        else runs.push([i, 1, name]);
      }
      return runs;
    }

    // getByName fails as a whole when any single font cannot be read, hence the guarded walk.
    function findFont(ps) {
      var fonts = app.textFonts;
      try {
        return fonts.getByName(ps);
      } catch (e) {}
      if (fontIdx.hasOwnProperty('$' + ps)) {
        try {
          var cached = fonts[fontIdx['$' + ps]];
          if (cached.name === ps) return cached;
        } catch (e2) {}
      }
      for (var i = 0; i < fonts.length; i++) {
        try {
          var font = fonts[i];
          if (font.name === ps) {
            fontIdx['$' + ps] = i;
            return font;
          }
        } catch (e3) {}
      }
      return null;
    }

    function setFont(targets, font) {
      for (var i = 0; i < targets.length; i++) rangeOf(targets[i]).characterAttributes.textFont = font;
    }

    function restore() {
      for (var i = 0; i < snap.t.length; i++) {
        var target = snap.t[i];
        var chars;
        try {
          chars = rangeOf(target).characters;
        } catch (e) {
          continue;
        }
        for (var j = 0; j < target.runs.length; j++) {
          var run = target.runs[j];
          var font = run[2] === null ? null : findFont(run[2]);
          if (!font) continue;
          for (var k = run[0]; k < run[0] + run[1]; k++) {
            try {
              if (k >= chars.length) break;
              chars[k].characterAttributes.textFont = font;
            } catch (e2) {}
          }
        }
      }
    }

    function atSnapshot() {
      try {
        for (var i = 0; i < snap.t.length; i++) {
          var target = snap.t[i];
          var chars = rangeOf(target).characters;
          for (var j = 0; j < target.runs.length; j++) {
            var run = target.runs[j];
            if (chars[run[0]].characterAttributes.textFont.name !== run[2]) return false;
          }
        }
      } catch (e) {
        return false;
      }
      return true;
    }

    // Undo keeps the history clean; the restore covers an undo that did not bring the fonts back.
    function backToSnapshot() {
      if (!snap || !snap.applied) return;
      snap.applied = false;
      try {
        app.undo();
      } catch (e) {}
      if (!atSnapshot()) restore();
    }

    function fonts() {
      var list = app.textFonts;
      var lines = [];
      for (var i = 0; i < list.length; i++) {
        var font;
        var name;
        try {
          font = list[i];
          name = font.name;
        } catch (e) {
          continue;
        }
        if (!name) continue;
        var family = '';
        var style = '';
        try {
          family = font.family;
        } catch (e2) {}
        try {
          style = font.style;
        } catch (e3) {}
        fontIdx['$' + name] = i;
        lines.push(name + '\t' + (family || name) + '\t' + (style || 'Regular'));
      }
      return lines.join('\n');
    }

    function apply(ps, trial) {
      var font = findFont(ps);
      if (!font) throw new Error('Illustrator 里找不到这个字体（' + ps + '）。');
      // A preview goes to the targets recorded at the start, whatever is selected now.
      if (trial && snap) {
        backToSnapshot();
        try {
          setFont(snap.t, font);
        } catch (e) {
          // Targets set before the failure go back to their recorded fonts, so nothing of the
          // failed preview outlives the mode.
          restore();
          throw e;
        }
        snap.applied = true;
        app.redraw();
        return { count: snap.t.length, unit: UNIT };
      }
      var targets = textTargets();
      if (!targets.length) throw new Error('先选中文字对象，或在文字里选中一段。');
      setFont(targets, font);
      app.redraw();
      return { count: targets.length, unit: UNIT };
    }

    function trialStart() {
      var targets = textTargets();
      if (!targets.length) throw new Error('先选中要试字的文字对象。');
      var total = 0;
      for (var i = 0; i < targets.length; i++) {
        total += rangeOf(targets[i]).characters.length;
        if (total > MAX_TRIAL_CHARS) throw new Error('选中的文字太多（超过 5000 字），试字只支持少量文字。');
      }
      for (var j = 0; j < targets.length; j++) targets[j].runs = runsOf(rangeOf(targets[j]));
      snap = { t: targets, applied: false };
      return targets.length;
    }

    function trialEnd(keep) {
      if (snap && !keep) {
        backToSnapshot();
        app.redraw();
      }
      snap = null;
      return true;
    }

    function trialActive() {
      return snap !== null;
    }

    function brightness() {
      return app.preferences.getRealPreference('uiBrightness');
    }

    function docFonts() {
      if (app.documents.length === 0) return [];
      var frames = app.activeDocument.textFrames;
      var names = [];
      var seen = {};
      for (var i = 0; i < frames.length && i < MAX_FRAMES; i++) {
        try {
          var ranges = frames[i].textRanges;
          for (var j = 0; j < ranges.length && j < MAX_RANGES; j++) {
            var name = ranges[j].characterAttributes.textFont.name;
            if (seen.hasOwnProperty('$' + name)) continue;
            seen['$' + name] = true;
            names.push(name);
          }
        } catch (e) {}
      }
      return names;
    }

    function docKey() {
      if (app.documents.length === 0) return '';
      var d = app.activeDocument;
      return d.name + '|' + d.textFrames.length;
    }

    return {
      fonts: wrap(fonts),
      apply: wrap(apply),
      trialStart: wrap(trialStart),
      trialEnd: wrap(trialEnd),
      trialActive: wrap(trialActive),
      brightness: wrap(brightness),
      docFonts: wrap(docFonts),
      docKey: wrap(docKey)
    };
  })();
  QL.__cv = QL_STAMP;
}

// The name Illustrator knows the font by: the PostScript name, else the family and style of the hint.
var QLR = function (ps, hint) {
  var fonts = app.textFonts;
  try {
    fonts.getByName(ps);
    return ps;
  } catch (e) {}
  if (!hint || (!hint.family && !hint.familyZh)) return null;
  for (var i = 0; i < fonts.length; i++) {
    var font = fonts[i];
    var family = font.family;
    var style = font.style;
    if ((family === hint.family || family === hint.familyZh) && (style === hint.style || style === hint.styleZh))
      return font.name;
  }
  return null;
};

// Unpacks a result text of QL; it always comes from QL's own writer.
var QLA = function (text) {
  var result = eval('(' + text + ')');
  if (!result.ok) throw new Error(result.error);
  return result.data;
};

var QLH = {
  has: function (ps, hint) {
    return QLR(ps, hint) !== null;
  },
  apply: function (ps, trial, hint) {
    var name = QLR(ps, hint);
    return QLA(QL.apply(name !== null ? name : ps, trial));
  },
  trialStart: function () {
    return QLA(QL.trialStart());
  },
  trialEnd: function (keep) {
    return QLA(QL.trialEnd(keep));
  },
  docFonts: function () {
    return QLA(QL.docFonts());
  },
  docKey: function () {
    return QLA(QL.docKey());
  }
};
