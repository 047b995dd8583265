// Reading preview images and screenshots in the program's preview tests: a PNG's size and alpha,
// the grey of a CSS colour, and how far two coverages differ.
import { execFileSync } from 'node:child_process';

// Width, height and the 8-bit alpha plane of a PNG.
export function pngInfo(buffer) {
  const [width, height] = execFileSync('identify', ['-format', '%w %h', 'png:-'], { input: buffer }).toString().split(' ').map(Number);
  const alpha = execFileSync('convert', ['png:-', '-alpha', 'extract', '-depth', '8', 'gray:-'], { input: buffer, maxBuffer: 1 << 26 });
  return { width, height, alpha };
}

// The luminance of a CSS rgb() colour, 0..255.
export const grey = (css) => {
  const [r, g, b] = css.match(/\d+(\.\d+)?/g).map(Number);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};

// The mean absolute difference of two 8-bit planes of one size, 0..1.
export function meanDiff(a, b) {
  let sum = 0;
  for (let i = 0; i < a.length; i++) sum += Math.abs(a[i] - b[i]);
  return sum / a.length / 255;
}
