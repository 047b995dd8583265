// The panel's view state of one run. Nothing here is stored except through the library's settings,
// which boot copies back in.
const S = {
  view: 'all', // "all", "fav", "recent", "untag" or "doc"
  langs: new Set(),
  tags: new Set(), // tag ids
  styles: new Set(),
  feats: new Set(),
  logic: 'and', // how several chosen tags combine: "and" or "or"
  q: '', // trimmed search text as typed
  pt: '', // preview text; empty shows each row's display name
  fs: 22, // list font size in pixels
  sort: 't',
  cover: false, // the 不缺字 box is ticked
  coverSet: null, // family ids that hold every character of coverText, or null
  coverText: '',
  fold: false,
  sel: null, // selected family id
  selFace: null, // PostScript name of the chosen style row
  open: new Set(), // family ids whose style rows are expanded
  trial: false,
  docFonts: null, // PostScript names of the document's fonts; null = not loaded
};
