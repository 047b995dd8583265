// Where the build put what the tests run.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// GLYPHARY_BUILD_DIR lets several builds of one checkout run their tests side by side.
export const buildDir = process.env.GLYPHARY_BUILD_DIR ? path.resolve(process.env.GLYPHARY_BUILD_DIR) : path.join(repoDir, 'build');
export const binDir = path.join(buildDir, 'bin');
export const assetsDir = path.join(buildDir, 'assets');
export const driverPath = path.join(binDir, 'native-driver');
