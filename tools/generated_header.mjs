// The command form of the tools that write a C++ header from a file both sides read:
//   node tools/<tool>.mjs <repo> <generated-header>
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// When the module at `moduleUrl` is the command being run, writes the text `header(repo)` gives
// into the header named on the command line; only when it changes, so the files including it are
// not rebuilt for nothing.
export function writeHeaderWhenRun(moduleUrl, header) {
  if (!process.argv[1] || path.resolve(process.argv[1]) !== fileURLToPath(moduleUrl)) return;
  const [repo, file] = process.argv.slice(2);
  if (!repo || !file) {
    console.error(`usage: ${path.basename(process.argv[1])} <repo> <generated-header>`);
    process.exit(2);
  }
  const text = header(repo);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== text) fs.writeFileSync(file, text);
}
