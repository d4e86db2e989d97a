// Puts the page's folder together: the script bundled from page.js and its modules and
// minified, every file the page names by its content's hash (so a host may keep them
// for ever), and the service worker that keeps this build's files for offline visits.
//   node stage-page.mjs ESBUILD PAGE_SOURCES MODULE_DIR PARTS_DIR WORKER OUT_DIR
// MODULE_DIR holds vorl-page.js and vorl-page.wasm; PARTS_DIR the icons, the preview
// picture and the manifest, served as they are.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const [esbuild, sources, moduleDir, partsDir, workerSource, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: node stage-page.mjs ESBUILD PAGE_SOURCES MODULE_DIR PARTS_DIR WORKER OUT_DIR');
  process.exit(64);
}
const { minify } = createRequire(import.meta.url)('terser');

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 10);
const hashedName = (name, bytes) => name.replace(/(\.[a-z]+)$/, `.${hashOf(bytes)}$1`);
// Every quoted mention of an original name, in markup or script, becomes its hashed one.
function renamed(text, names) {
  for (const [name, hashed] of names) text = text.replaceAll(`'${name}'`, `'${hashed}'`).replaceAll(`"${name}"`, `"${hashed}"`);
  return text;
}

const html = readFileSync(join(sources, 'index.html'), 'utf8');
// The entry is a module script once the page loads it as one; a classic one otherwise.
const asModule = /<script[^>]*type="module"[^>]*src="page\.js"|<script[^>]*src="page\.js"[^>]*type="module"/.test(html);
const bundled = execFileSync(esbuild, [join(sources, 'page.js'), '--bundle', `--format=${asModule ? 'esm' : 'iife'}`,
  '--target=es2020', '--log-level=warning'], { encoding: 'utf8', maxBuffer: 64 << 20 });

const names = new Map();
const files = new Map();  // hashed name -> bytes
function stage(name, bytes) {
  const hashed = hashedName(name, bytes);
  names.set(name, hashed);
  files.set(hashed, bytes);
}
stage('vorl-page.wasm', readFileSync(join(moduleDir, 'vorl-page.wasm')));
const terse = async (code, module) =>
  (await minify(code, { module, compress: { passes: 2 }, mangle: true, format: { comments: false } })).code;
stage('vorl-page.js', await terse(renamed(readFileSync(join(moduleDir, 'vorl-page.js'), 'utf8'), names), false));
stage('page.js', await terse(renamed(bundled, names), asModule));
stage('page.css', readFileSync(join(sources, 'page.css')));

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'data'), { recursive: true });
for (const [name, bytes] of files) writeFileSync(join(out, name), bytes);
const parts = readdirSync(partsDir);
for (const part of parts) copyFileSync(join(partsDir, part), join(out, part));
const data = new URL('../../data/', import.meta.url).pathname;
copyFileSync(join(data, 'kr-z12.gif'), join(out, 'data', 'kr-z12.gif'));
// The sound as the differences of its bytes, which the page adds up again: its 8-bit
// samples change little from one to the next, so that these compress to little more than half.
const sound = readFileSync(join(data, 'rumble.wav'));
writeFileSync(join(out, 'data', 'rumble.wav.delta'), sound.map((byte, i) => (i ? byte - sound[i - 1] : byte)));

// The worker keeps what a visit loads, the icon the browser fetches for the manifest
// included; the install's large icon and the link preview's picture stay online.
const kept = ['./', ...files.keys(), 'data/kr-z12.gif', 'data/rumble.wav.delta',
  ...parts.filter((part) => !/^(show\.png|icon-512\.png)$/.test(part))];
const version = hashOf([...files.keys(), ...parts.map((part) => hashOf(readFileSync(join(partsDir, part))))].join());
const worker = readFileSync(workerSource, 'utf8')
  .replace("'@VERSION@'", JSON.stringify(version))
  .replace("['@FILES@']", JSON.stringify(kept));
writeFileSync(join(out, 'sw.js'), await terse(worker, false));
// Written last: its presence means the folder is whole.
writeFileSync(join(out, 'index.html'), renamed(html, names));
