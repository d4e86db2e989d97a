// Where the page's module's bytes go: the code of its functions by what they
// belong to, and its other sections, read from the build's first link, which
// keeps the functions' names (the served module is that one with the wait's
// unwinding added and shrunk once more):
//   node bench/web/module-bytes.mjs build-web/host/web/vorl-page-names.wasm [TOP]
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';

const [file, topArgument = '15'] = process.argv.slice(2);
if (!file || !/^\d+$/.test(topArgument)) {
  console.error('usage: node bench/web/module-bytes.mjs MODULE.wasm [TOP]');
  process.exit(64);
}
const bytes = readFileSync(file);
const kSectionNames = ['custom', 'type', 'import', 'function', 'table', 'memory', 'global', 'export', 'start',
  'element', 'code', 'data', 'data count'];

function reader(at) {
  const r = {
    at,
    byte: () => bytes[r.at++],
    number() {
      let value = 0, shift = 0, b;
      do { b = bytes[r.at++]; value += (b & 0x7f) * 2 ** shift; shift += 7; } while (b & 0x80);
      return value;
    },
    name() { const length = r.number(); r.at += length; return bytes.toString('utf8', r.at - length, r.at); },
  };
  return r;
}

// The sections in order, and from them the functions' code and names.
const sections = [], bodies = [], names = new Map();
let imported = 0;
const r = reader(8);
while (r.at < bytes.length) {
  const id = r.byte(), size = r.number(), start = r.at;
  sections.push({ id, start, size });
  if (id === 2) {
    for (let n = r.number(); n > 0; --n) {
      r.name(), r.name();
      const kind = r.byte();
      if (kind === 0) r.number(), ++imported;
      else if (kind === 1) { r.byte(); if (r.byte() & 1) r.number(); r.number(); }
      else if (kind === 2) { if (r.byte() & 1) r.number(); r.number(); }
      else r.at += 2;
    }
  } else if (id === 10) {
    for (let n = r.number(); n > 0; --n) { const length = r.number(); bodies.push({ start: r.at, length }); r.at += length; }
  } else if (id === 0 && r.name() === 'name') {
    while (r.at < start + size) {
      const part = r.byte(), end = r.number() + r.at;
      if (part === 1) for (let n = r.number(); n > 0; --n) names.set(r.number(), r.name());
      r.at = end;
    }
  }
  r.at = start + size;
}
if (!names.size) {
  console.error(`module-bytes: ${file} keeps no function names`);
  process.exit(1);
}

// What a function belongs to: our layers and CLI11 by the first namespace its
// name mentions (a library template made for our code counts as ours), the C++
// library's parts by what they do, the rest the C library and the runtime.
const kOurs = ['CLI', 'host', 'machine', 'platform', 'intro', 'gif', 'sound', 'timeline', 'page'];
function owner(name) {
  const ours = kOurs.map((ns) => [ns, name.indexOf(`${ns}::`)]).filter(([, at]) => at >= 0).sort((a, b) => a[1] - b[1]);
  if (ours.length) return ours[0][0] === 'CLI' ? 'CLI11' : ours[0][0];
  if (!/std::|^__cxa|^_Unwind|^operator /.test(name)) return 'C library and runtime';
  if (/locale|facet|ctype|num_get|num_put|money|time_get|time_put|collate|codecvt|messages|numpunct/.test(name)) {
    return 'C++ library: locales';
  }
  if (/basic_ios|ostream|istream|streambuf|ios_base|stringbuf/.test(name)) return 'C++ library: streams';
  if (/filesystem/.test(name)) return 'C++ library: filesystem';
  return 'C++ library: the rest';
}

const gzip = (buffer) => gzipSync(buffer, { level: 9 }).length;
const kb = (n) => `${(n / 1000).toFixed(1)} KB`.padStart(9);
const groups = new Map();
bodies.forEach((body, i) => {
  const name = names.get(i + imported) || '';
  const group = groups.get(owner(name)) || { raw: 0, parts: [] };
  group.raw += body.length;
  group.parts.push(bytes.subarray(body.start, body.start + body.length));
  groups.set(owner(name), group);
});
console.log(`${file}: ${kb(bytes.length)}, ${bodies.length} functions`);
console.log('code by what it belongs to (raw, and gzip-compressed on its own):');
for (const [name, group] of [...groups].sort((a, b) => b[1].raw - a[1].raw)) {
  console.log(`${kb(group.raw)} ${kb(gzip(Buffer.concat(group.parts)))}  ${name}`);
}
console.log('sections (raw, gzip-compressed on its own):');
for (const { id, start, size } of sections) {
  console.log(`${kb(size)} ${kb(gzip(bytes.subarray(start, start + size)))}  ${kSectionNames[id] || id}`);
}
console.log(`the largest ${topArgument} functions:`);
bodies.map((body, i) => [body.length, names.get(i + imported) || `function ${i + imported}`])
  .sort((a, b) => b[0] - a[0]).slice(0, Number(topArgument))
  .forEach(([length, name]) => console.log(`${kb(length)}  ${name.slice(0, 120)}`));
