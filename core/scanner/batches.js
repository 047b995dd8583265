// The batch protocol with a host that parses elsewhere (the page's scan worker): files go over in
// batches, in listing order, several batches ahead of the one the scan is taking, so that several
// parsers stay busy while the scan takes the answers strictly in order. `io.manyParser()` answers
// the host's parser of many files, or null: given [{path, size}, ...] it answers, one entry a file,
// the faces, false (the file cannot be parsed) or null (parse it here).
const parseBatches = (() => {
  const BATCH_FILES = 64;
  const BATCHES_AHEAD = 16;

  // The host's parser of many files, or null; a host whose answer fails parses nothing elsewhere.
  async function hostParser(io) {
    if (typeof io.manyParser !== 'function') return null;
    let many = null;
    try {
      many = await io.manyParser();
    } catch {
      many = null;
    }
    return typeof many === 'function' ? many : null;
  }

  // The files of a scan of `n` listed files handed to `many`: `add` them by listing position, in
  // order; `take` them back in the same order. A batch that fails whole leaves its files to be
  // parsed here.
  function batches(io, many, n) {
    const batchOf = new Int32Array(n).fill(-1);
    const list = []; // [{items: [{path, size}], stats, taken, answer}]
    let next = 0; // the next batch to hand over
    const answerOf = (b) => {
      while (next < list.length && next <= b + BATCHES_AHEAD) {
        const batch = list[next++];
        batch.answer = Promise.resolve()
          .then(() => many(batch.items))
          .then((answer) => (Array.isArray(answer) ? answer : []), () => []);
      }
      return list[b].answer;
    };
    return {
      add(k, path, st) {
        let batch = list[list.length - 1];
        if (!batch || batch.items.length >= BATCH_FILES) list.push((batch = { items: [], stats: [], taken: 0, answer: null }));
        batchOf[k] = list.length - 1;
        batch.items.push({ path, size: st.size });
        batch.stats.push(st);
      },
      has: (k) => batchOf[k] >= 0,
      // The cache entry of the file at listing position k: {size, mtime, faces}.
      async take(k) {
        const b = batchOf[k];
        const batch = list[b];
        const at = batch.taken++;
        const st = batch.stats[at];
        const answer = (await answerOf(b))[at];
        let faces;
        if (Array.isArray(answer)) faces = answer;
        else if (answer === false) faces = [];
        else {
          // The host left this file to be parsed here.
          const here = await fileParse.parseEntry({ ...io, parseFaces: null }, batch.items[at].path, st);
          await fileParse.closeReader(here.reader);
          faces = here.entry.faces;
        }
        if (at === batch.items.length - 1) list[b] = null;
        return { size: st.size, mtime: st.mtime, faces };
      },
    };
  }

  return { hostParser, batches };
})();
