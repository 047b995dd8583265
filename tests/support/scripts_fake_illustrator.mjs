// A small Illustrator for the Illustrator script: a font list (some fonts unreadable), documents with
// text frames over stories of characters, a selection, one undo step per script call that changed
// text, and one script engine whose globals outlive each call, as Illustrator's do. The engine lacks
// what ES3 lacks.
import vm from 'node:vm';

import { NOT_ES3 } from './scripts_fake_indesign.mjs';

// fonts: [{name, family, style, unreadable}].
export function makeIllustrator({ fonts = [] } = {}) {
  const ai = { documents: [], active: null, selection: null, stories: [], undoStack: [], undoBroken: false, undos: 0, redraws: 0, fontReads: [], fontGets: 0 };

  const fontObjects = fonts.map((f) => ({
    get name() { if (f.unreadable) throw new Error('Font is not available'); return f.name; },
    get family() { if (f.unreadable) throw new Error('Font is not available'); return f.family; },
    get style() { if (f.unreadable) throw new Error('Font is not available'); return f.style; },
  }));
  const textFonts = { length: fonts.length };
  fontObjects.forEach((font, i) => Object.defineProperty(textFonts, i, { get() { ai.fontReads.push(i); return font; } }));
  textFonts.getByName = (name) => {
    // Illustrator walks every font and gives up at the first it cannot read.
    if (fonts.some((f) => f.unreadable)) throw new Error('an Illustrator error occurred: 1346458189 (\'PARM\')');
    const i = fonts.findIndex((f) => f.name === name);
    if (i < 0) throw new Error('No such element');
    return fontObjects[i];
  };
  const fontNamed = (name) => fontObjects[fonts.findIndex((f) => f.name === name)];
  const nameOf = (font) => fonts[fontObjects.indexOf(font)].name;

  // A story of characters given by font name; `bad` holds indexes whose font cannot be read.
  ai.story = (names) => {
    const story = { chars: names.map(fontNamed), bad: new Set() };
    ai.stories.push(story);
    return story;
  };
  ai.fontsOf = (story) => story.chars.map(nameOf).join();

  const range = (story, start, end) => ({
    typename: 'TextRange',
    get length() { return end - start; },
    get story() { return { textRange: range(story, 0, story.chars.length) }; },
    get characters() {
      const list = { length: Math.max(0, Math.min(end, story.chars.length) - start) };
      for (let i = 0; i < list.length; i++) Object.defineProperty(list, i, { get: () => range(story, start + i, start + i + 1) });
      return list;
    },
    characterAttributes: {
      get textFont() {
        ai.fontGets++;
        if (story.bad.has(start)) throw new Error('Text font is not readable');
        return story.chars[start];
      },
      set textFont(font) {
        if (!fontObjects.includes(font)) throw new Error('Invalid font');
        if (story.refuse) throw new Error(story.refuse);
        for (let i = start; i < end && i < story.chars.length; i++) story.chars[i] = font;
      },
    },
  });
  ai.range = (story, start = 0, end = story.chars.length) => range(story, start, end);

  // The text ranges of a frame: one per stretch of one font. `badRange` makes the n-th unreadable.
  ai.frame = (story, { locked = false, hidden = false, badRange = -1 } = {}) => ({
    typename: 'TextFrame',
    locked,
    hidden,
    story,
    get textRange() { return range(story, 0, story.chars.length); },
    get textRanges() {
      const list = [];
      story.chars.forEach((font, i) => {
        if (i > 0 && story.chars[i - 1] === font) list.at(-1).end = i + 1;
        else list.push({ start: i, end: i + 1 });
      });
      return list.map(({ start, end }, n) => {
        if (n === badRange) return { characterAttributes: { get textFont() { throw new Error('unreadable'); } } };
        return range(story, start, end);
      });
    },
  });
  ai.group = (items, { locked = false, hidden = false } = {}) => ({ typename: 'GroupItem', locked, hidden, pageItems: items });
  ai.path = () => ({ typename: 'PathItem', locked: false, hidden: false });

  ai.openDocument = ({ name = '未标题-1', frames = [] } = {}) => {
    const doc = { name, frames };
    ai.documents.push(doc);
    ai.active = doc;
    return doc;
  };

  const capture = () => ai.stories.map((s) => s.chars.slice());
  const same = (a, b) => a.every((chars, i) => chars.length === b[i].length && chars.every((c, j) => c === b[i][j]));
  let before = null;

  const context = vm.createContext({});
  vm.runInContext(NOT_ES3, context);
  Object.assign(context, {
    app: {
      get documents() { return { length: ai.documents.length }; },
      get activeDocument() {
        if (!ai.active) throw new Error('There is no document');
        const doc = ai.active;
        return {
          get name() { return doc.name; },
          get selection() { return ai.selection; },
          get textFrames() { return doc.frames; },
        };
      },
      textFonts,
      undo() {
        ai.undos++;
        if (ai.undoBroken || !ai.undoStack.length) return;
        const state = ai.undoStack.pop();
        ai.stories.forEach((s, i) => { s.chars = state[i]; });
        before = capture();
      },
      redraw() { ai.redraws++; },
      preferences: { getRealPreference: (key) => (key === 'uiBrightness' ? 0.5 : 0) },
    },
  });

  // Runs one program in the lasting engine; a call that changed text leaves one undo step.
  ai.run = (program) => {
    before = capture();
    try {
      return String(vm.runInContext(program, context));
    } finally {
      const after = capture();
      if (after.length !== before.length) before = before.concat(after.slice(before.length));
      if (!same(after, before)) ai.undoStack.push(before);
    }
  };
  return ai;
}
