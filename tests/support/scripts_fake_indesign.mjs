// A small InDesign for the InDesign script: a font list, documents whose stories hold style ranges,
// a selection of page items and text objects, doScript undo steps, and the process environment.
// Every call runs in a fresh vm context without what ES3 lacks, as InDesign gives every script a
// fresh environment.
import vm from 'node:vm';

// What ES3 does not have; removed from each script context.
export const NOT_ES3 = `
delete this.JSON;
delete Object.keys; delete Object.create; delete Object.defineProperty; delete Object.freeze;
delete Function.prototype.bind; delete String.prototype.trim; delete Date.now;
['forEach', 'map', 'filter', 'some', 'every', 'reduce', 'reduceRight', 'indexOf', 'lastIndexOf']
  .forEach(function (name) { delete Array.prototype[name]; });
delete Array.isArray;
`;

// A font the application lists under another PostScript name is found by the hint in either language;
// the same cases hold for every application script.
export const NO_HINT = { family: '', familyZh: '', style: '', styleZh: '' };
export const FONT_LOOKUP_CASES = [
  { ps: 'ArialMT', hint: NO_HINT, found: 'ArialMT' },
  { ps: 'SourceHanSansSC-Bold-X', hint: { family: 'Source Han Sans SC', familyZh: '思源黑体', style: 'Bold', styleZh: '粗体' }, found: 'SourceHanSansSC-Bold' },
  { ps: 'FZ', hint: { family: 'FZLanTingHei', familyZh: '方正兰亭黑', style: 'Regular', styleZh: '常规' }, found: 'FZLTHK--GBK1-0' },
  { ps: 'FZ', hint: { family: 'FZLanTingHei', familyZh: '方正兰亭黑', style: 'Bold', styleZh: '粗体' }, found: null },
  { ps: 'Missing', hint: NO_HINT, found: null },
  { ps: 'Missing', hint: null, found: null },
];

// fonts: [{ps, family, style, unreadable}]. A font object reports its PostScript name, or throws
// when unreadable.
export function makeInDesign({ fonts = [] } = {}) {
  const id = { documents: [], active: null, env: new Map(), selection: [], doScripts: [] };
  id.fonts = fonts.map((f, index) => ({
    index,
    get postscriptName() { if (f.unreadable) throw new Error('The requested font is not available.'); return f.ps; },
  }));

  // A story: style ranges [{font: font object | text}]. Text objects over it set every range.
  id.story = (fontNames) => ({ ranges: fontNames.map((name) => ({ font: fontByName(name) ?? name })) });
  const fontByName = (name) => id.fonts.find((f, i) => fonts[i].ps === name);

  // A text object over a story; `kind` is its constructor name. Invalid once the selection is rebuilt.
  id.text = (story, kind = 'Text') => {
    const obj = {
      constructor: { name: kind },
      isValid: true,
      story,
      set appliedFont(font) {
        if (!obj.isValid) throw new Error('Object is invalid.');
        if (story.refuse) throw new Error(story.refuse);
        const step = id.pendingStep;
        if (step) step.changes.push({ story, before: story.ranges.map((r) => r.font) });
        story.ranges = story.ranges.map(() => ({ font: typeof font === 'object' ? font : `NAME:${font}` }));
      },
    };
    return obj;
  };
  id.frame = (story) => ({ constructor: { name: 'TextFrame' }, isValid: true, texts: { item: (i) => (i === 0 ? id.text(story) : null) } });
  id.storyItem = (story) => ({ constructor: { name: 'Story' }, isValid: true, texts: { item: () => id.text(story) } });
  id.cursor = (story) => ({ constructor: { name: 'InsertionPoint' }, isValid: true, parentStory: id.storyItem(story) });
  id.group = (items) => ({ constructor: { name: 'Group' }, isValid: true, allPageItems: items });
  id.picture = () => ({ constructor: { name: 'Rectangle' }, isValid: true });

  id.openDocument = ({ name = '文档1.indd', stories = [] } = {}) => {
    const doc = { name, modified: false, stories, undoSteps: [], failUndo: false };
    id.documents.push(doc);
    id.active = doc;
    return doc;
  };

  // The fonts of a story's ranges by PostScript name (texts as set).
  id.fontsOf = (story) => story.ranges.map((r) => (typeof r.font === 'object' ? fonts[r.font.index].ps : r.font)).join();

  // Undo rebuilds the selection's objects when `replaceOnUndo` is set, as InDesign may.
  id.replaceOnUndo = false;

  function undo(doc) {
    if (doc.failUndo) throw new Error('Cannot undo.');
    const step = doc.undoSteps.pop();
    if (!step) throw new Error('Nothing to undo.');
    for (const change of step.changes.reverse()) change.story.ranges = change.before.map((font) => ({ font }));
    if (id.replaceOnUndo) {
      id.selection = id.selection.map((item) => {
        if (item.constructor.name !== 'Text') return item;
        item.isValid = false;
        return id.text(item.story, 'Text');
      });
    }
  }

  id.run = (program) => {
    const context = vm.createContext({});
    vm.runInContext(NOT_ES3, context);
    const documentView = (doc) => ({
      get name() { return doc.name; },
      get modified() { return doc.modified; },
      stories: {
        get length() { return doc.stories.length; },
        item: (i) => ({
          textStyleRanges: { everyItem: () => ({ get appliedFont() { return doc.stories[i].ranges.map((r) => r.font); } }) },
        }),
      },
      undo: () => undo(doc),
    });
    Object.assign(context, {
      app: {
        get documents() { return { length: id.documents.length }; },
        get activeDocument() { if (!id.active) throw new Error('No documents are open.'); return documentView(id.active); },
        get selection() { return id.selection; },
        fonts: {
          everyItem: () => ({
            get postscriptName() { return fonts.map((f) => f.ps); },
            get fontFamily() { return fonts.map((f) => f.family); },
            get fontStyleName() { return fonts.map((f) => f.style); },
          }),
          item: (i) => id.fonts[i],
        },
        doScript(fn, language, args, undoMode, name) {
          id.doScripts.push({ language, args, undoMode, name });
          if (language !== 'ScriptLanguage.JAVASCRIPT' || undoMode !== 'UndoModes.ENTIRE_SCRIPT') throw new Error('unexpected doScript');
          const step = { name, changes: [] };
          id.pendingStep = step;
          try {
            fn();
          } finally {
            id.pendingStep = null;
          }
          if (step.changes.length) {
            id.active.undoSteps.push(step);
            id.active.modified = true;
          }
        },
      },
      $: {
        getenv: (name) => (id.env.has(name) ? id.env.get(name) : null),
        setenv: (name, value) => id.env.set(name, String(value)),
      },
      ScriptLanguage: { JAVASCRIPT: 'ScriptLanguage.JAVASCRIPT' },
      UndoModes: { ENTIRE_SCRIPT: 'UndoModes.ENTIRE_SCRIPT' },
    });
    return String(vm.runInContext(program, context));
  };
  return id;
}
