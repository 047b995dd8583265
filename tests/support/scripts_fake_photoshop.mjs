// A small Photoshop for the Photoshop script: documents with layer trees, history states, a font
// list, the process environment, and the parts of the Action Manager the script uses. Every call
// runs in a fresh vm context, as Photoshop gives every script a fresh environment, and that context
// lacks what ES3 lacks so a script that leans on it fails here.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

import { repoDir } from './paths.mjs';
import { NOT_ES3 } from './scripts_fake_indesign.mjs';

export const source = (kind) => fs.readFileSync(path.join(repoDir, 'client', 'hosts', `${kind}.jsx`), 'utf8');

const TEXT = 'LayerKind.TEXT';
const NORMAL = 'LayerKind.NORMAL';

// Layers: {id, text: true, fonts: [ps per style range]} or {id, group: [layers]} or {id} (pixel).
export function makeDocument({ id, layers = [], history = ['打开'], selected = [] }) {
  const doc = { id, selected, layers: [], historyStates: history.map((name) => ({ name })) };
  doc.activeHistoryState = doc.historyStates.at(-1);
  const wrap = (row) => {
    if (row.group) {
      const set = { id: row.id, typename: 'LayerSet', layers: [] };
      set.layers.push(...row.group.map(wrap));
      return set;
    }
    const layer = { id: row.id, typename: 'ArtLayer', kind: row.text ? TEXT : NORMAL, row };
    if (row.text) {
      layer.textItem = {
        get font() { return row.fonts[0]; },
        set font(ps) { row.fonts = row.fonts.map(() => ps); doc.domSets = (doc.domSets || 0) + 1; },
      };
    }
    return layer;
  };
  doc.layers = layers.map(wrap);
  // Every history state keeps the text layers' fonts as they stood when it was made, so moving the
  // active state shows the document as it was then.
  doc.snapshot = () => textRows(doc.layers).map((row) => [row, row.fonts.slice()]);
  for (const state of doc.historyStates) state.fonts = doc.snapshot();
  return doc;
}

function textRows(list, out = []) {
  for (const layer of list) {
    if (layer.typename === 'LayerSet') textRows(layer.layers, out);
    else if (layer.kind === TEXT) out.push(layer.row);
  }
  return out;
}

function restoreState(state) {
  if (state.fonts) for (const [row, fonts] of state.fonts) row.fonts = fonts.slice();
}

function flatLayers(list, out = []) {
  for (const layer of list) {
    if (layer.typename === 'LayerSet') flatLayers(layer.layers, out);
    else out.push(layer);
  }
  return out;
}

export function makePhotoshop({ fonts = [], documents = [], failSetAction = false } = {}) {
  const ps = {
    fonts,
    documents,
    active: documents[0] || null,
    env: new Map(),
    failSetAction,
    actions: [],
    unreadable: new Set(), // layer indexes whose read fails
    reads: [],
  };

  const cid = (code) => `c:${code}`;
  const sid = (name) => `s:${name}`;

  class ActionReference {
    constructor() { this.parts = []; }
    putProperty(cls, key) { this.parts.push(['property', cls, key]); }
    putEnumerated(cls, type, value) { this.parts.push(['enum', cls, type, value]); }
    putIdentifier(cls, id) { this.parts.push(['id', cls, id]); }
    putIndex(cls, index) { this.parts.push(['index', cls, index]); }
  }
  class ActionDescriptor {
    constructor(values = {}) { this.values = values; }
    hasKey(key) { return key in this.values; }
    getInteger(key) { if (!this.hasKey(key)) throw new Error('no key ' + key); return this.values[key]; }
    getString(key) { if (typeof this.values[key] !== 'string') throw new Error('no string ' + key); return this.values[key]; }
    getList(key) { if (!this.hasKey(key)) throw new Error('no key ' + key); return this.values[key]; }
    getObjectValue(key) { if (!this.hasKey(key)) throw new Error('no key ' + key); return this.values[key]; }
    putReference(key, ref) { this.values[key] = ref; }
    putString(key, text) { this.values[key] = text; }
    putObject(key, cls, desc) { this.values[key] = { cls, desc }; }
  }
  const list = (items) => ({
    count: items.length,
    getReference: (i) => ({ getIdentifier: () => items[i] }),
    getObjectValue: (i) => items[i],
  });
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

  function executeActionGet(ref) {
    const doc = ps.active;
    if (!doc) throw new Error('General Photoshop error occurred.');
    const p = ref.parts;
    if (same(p, [['property', sid('property'), sid('targetLayersIDs')], ['enum', cid('Dcmn'), cid('Ordn'), cid('Trgt')]]))
      return new ActionDescriptor(doc.selected.length ? { [sid('targetLayersIDs')]: list(doc.selected) } : {});
    if (same(p, [['property', cid('Prpr'), cid('NmbL')], ['enum', cid('Dcmn'), cid('Ordn'), cid('Trgt')]]))
      return new ActionDescriptor({ [cid('NmbL')]: flatLayers(doc.layers).length });
    if (p.length === 2 && same(p[0], ['property', sid('property'), sid('layerKind')]) && p[1][0] === 'id' && p[1][1] === cid('Lyr ')) {
      const layer = flatLayers(doc.layers).find((l) => l.id === p[1][2]);
      if (!layer) throw new Error('The object “layer” is not currently available.');
      return new ActionDescriptor({ [sid('layerKind')]: layer.kind === TEXT ? 3 : 1 });
    }
    if (p.length === 1 && p[0][0] === 'index' && p[0][1] === cid('Lyr ')) {
      const index = p[0][2];
      ps.reads.push(index);
      const layer = flatLayers(doc.layers)[index];
      if (!layer || ps.unreadable.has(index)) throw new Error('The object “layer” is not currently available.');
      if (layer.kind !== TEXT) return new ActionDescriptor({});
      const ranges = layer.row.fonts.map((font) =>
        new ActionDescriptor(font === null ? {} : { [sid('textStyle')]: new ActionDescriptor({ [sid('fontPostScriptName')]: font }) }));
      return new ActionDescriptor({ [sid('textKey')]: new ActionDescriptor({ [sid('textStyleRange')]: list(ranges) }) });
    }
    throw new Error('unexpected reference ' + JSON.stringify(p));
  }

  function executeAction(event, desc, mode) {
    ps.actions.push({ event, mode });
    if (ps.failSetAction) throw new Error('The command “Set” is not currently available.');
    const ref = desc.values[cid('null')];
    const value = desc.values[cid('T   ')];
    if (event !== cid('setd') || mode !== 'DialogModes.NO' ||
        !same(ref.parts, [['property', sid('property'), sid('textStyle')], ['enum', sid('textLayer'), cid('Ordn'), cid('Trgt')]]) ||
        value.cls !== sid('textStyle'))
      throw new Error('unexpected action');
    const font = value.desc.getString(sid('fontPostScriptName'));
    for (const layer of flatLayers(ps.active.layers))
      if (ps.active.selected.includes(layer.id) && layer.kind === TEXT) layer.row.fonts = layer.row.fonts.map(() => font);
  }

  const fontList = Object.assign([...fonts], {
    getByName(name) {
      const font = fonts.find((f) => f.postScriptName === name);
      if (!font) throw new Error('No such element');
      return font;
    },
  });

  // Runs one program in a fresh script environment and returns what the application would print.
  ps.run = (program) => {
    const context = vm.createContext({});
    vm.runInContext(NOT_ES3, context);
    const doc = () => {
      const d = ps.active;
      return {
        get id() { return d.id; },
        get layers() { return d.layers; },
        get historyStates() { return d.historyStates; },
        get activeHistoryState() { return d.activeHistoryState; },
        set activeHistoryState(state) {
          if (!d.historyStates.includes(state)) throw new Error('not a history state');
          d.activeHistoryState = state;
          restoreState(state);
        },
        suspendHistory(name, code) {
          // Like Photoshop: a new step drops the states after the active one.
          d.historyStates.splice(d.historyStates.indexOf(d.activeHistoryState) + 1);
          vm.runInContext(code, context);
          const state = { name, fonts: d.snapshot ? d.snapshot() : undefined };
          d.historyStates.push(state);
          d.activeHistoryState = state;
        },
      };
    };
    Object.assign(context, {
      app: {
        get documents() { return { length: ps.documents.length }; },
        get activeDocument() { if (!ps.active) throw new Error('No document'); return doc(); },
        fonts: fontList,
      },
      $: {
        getenv: (name) => (ps.env.has(name) ? ps.env.get(name) : null),
        setenv: (name, value) => ps.env.set(name, String(value)),
        global: context,
      },
      charIDToTypeID: cid,
      stringIDToTypeID: sid,
      ActionReference,
      ActionDescriptor,
      executeActionGet,
      executeAction,
      LayerKind: { TEXT, NORMAL },
      DialogModes: { NO: 'DialogModes.NO' },
    });
    return String(vm.runInContext(program, context));
  };
  return ps;
}
