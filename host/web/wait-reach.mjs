// The functions that can be on the stack when the page's wait is called: only
// these are instrumented to unwind and rewind around it.
//   node wait-reach.mjs MODULE.wat IMPORT LIST
// MODULE.wat is the module as the unwinding pass will see it, with its function
// names (emscripten's --profiling-funcs, then wasm-dis); LIST gets one name a
// line, each dot made a wildcard, as emscripten reads a dot in these lists as a space.
//
// A call through the table reaches our own functions of its signature and our
// lambdas held in std::function, when it is made by our code or by std::function
// itself: the libraries' own indirect calls (streams, the command-line parser)
// never come back into the show. Constructors and destructors only copy and
// destroy what they hold. The exception wrappers (invoke_*) are calls through
// the table as well, to the function they are given.
import { readFileSync, writeFileSync } from 'node:fs';

const [watFile, target, listFile] = process.argv.slice(2);
const kNumber = { i: 'i32', j: 'i64', f: 'f32', d: 'f64' };

// A name as the names section spells it, and as read, without the suffix of a copy (".1").
const unescaped = (name) => name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
const readable = (name) => unescaped(name).replace(/\.\d+$/, '');

function signature(header) {
  const params = [...header.matchAll(/\(param (?:\$\S+ )?([^)]*)\)/g)].flatMap((m) => m[1].split(' ')).filter(Boolean);
  const results = [...header.matchAll(/\(result ([^)]*)\)/g)].flatMap((m) => m[1].split(' ')).filter(Boolean);
  return `${params.join('_') || 'none'}_=>_${results.join('_') || 'none'}`;
}

// The signature an exception wrapper calls, from its name: invoke_vii calls (i32 i32) -> none.
function invokedSignature(wrapper) {
  const [result, ...params] = wrapper.slice('invoke_'.length);
  return `${params.map((c) => kNumber[c]).join('_') || 'none'}_=>_${result === 'v' ? 'none' : kNumber[result]}`;
}

const functions = new Map();  // name -> { calls, tableCalls, indirect }
const signatures = new Map();
let table = [];
let current = null;
let invoking = null;
for (const line of readFileSync(watFile, 'utf8').split('\n')) {
  let m;
  if ((m = line.match(/^ \(func \$(\S+)(.*)$/))) {
    current = { calls: new Set(), tableCalls: new Set(), indirect: new Set() };
    functions.set(m[1], current);
    signatures.set(m[1], signature(m[2]));
    continue;
  }
  if ((m = line.match(/^ \(import "\w+" "\w+" \(func \$(\S+)(.*)$/))) {
    signatures.set(m[1], signature(m[2]));
    continue;
  }
  if (line.startsWith(' (elem')) {
    table = [...line.replace(/^ \(elem \(i32\.const 1\)/, '').matchAll(/\$(\S+?)(?=[\s)]|$)/g)].map((e) => e[1]);
    continue;
  }
  if (!current) continue;
  if (invoking && line.trim()) {
    const index = line.trim().match(/^\(i32\.const (\d+)\)/);
    if (index) current.tableCalls.add(Number(index[1]) - 1);
    else current.indirect.add(invokedSignature(invoking));
    invoking = null;
  }
  for (const [, callee] of line.matchAll(/\(call \$([^\s)]+)/g)) {
    // The wrappers that pass a 64-bit number to JavaScript in halves call as the wrapper they wrap.
    if (/^(?:legal\w*\$)?invoke_/.test(callee)) invoking = callee.replace(/^legal\w*\$/, '');
    else current.calls.add(callee);
  }
  for (const [, type] of line.matchAll(/\(call_indirect (?:\$\S+ )?\(type \$([^\s)]+)\)/g)) current.indirect.add(type);
}

const kOurLambda = /^std::__2::__function::__func<(?:host|machine|platform|page|timeline|gif|sound|intro)::.*>::operator\(\)\(/;
// A C++ function's qualified name, without its return type, template arguments and parameters.
function qualifiedName(name) {
  let head = name.replace(/^(?:(?:non-)?virtual thunk to |decltype\(auto\) )/, '').replaceAll('(anonymous namespace)', 'anonymous');
  while (/<[^<>]*>/.test(head)) head = head.replace(/<[^<>]*>/g, '');
  return head.slice(0, head.indexOf('(')).split(' ').at(-1);
}
const ours = (name) =>
  name.includes('(') && !name.startsWith('operator ') && !/^(?:std|CLI|__cxxabiv1)::/.test(qualifiedName(name));
const callsThroughTable = (name) => {
  const qualified = qualifiedName(name).split('::');
  const last = qualified.at(-1);
  if (qualified.length >= 2 && (last.startsWith('~') || last === qualified.at(-2))) return false;
  return ours(name) || kOurLambda.test(name) || /^std::__2::(?:function<|__function::__value_func<)/.test(name);
};

const tableBySignature = new Map();
for (const name of table) {
  const r = readable(name);
  if (!kOurLambda.test(r) && !ours(r)) continue;
  const sig = signatures.get(name);
  if (!tableBySignature.has(sig)) tableBySignature.set(sig, []);
  tableBySignature.get(sig).push(name);
}

const callers = new Map();
for (const [name, f] of functions) {
  const callees = new Set([...f.calls, ...[...f.tableCalls].map((i) => table[i])]);
  if (callsThroughTable(readable(name))) for (const sig of f.indirect) for (const c of tableBySignature.get(sig) || []) callees.add(c);
  for (const callee of callees) {
    if (!callers.has(callee)) callers.set(callee, new Set());
    callers.get(callee).add(name);
  }
}

// The command line is read before the show starts: its parser and ours around it
// are never on the stack at a wait.
const beforeTheShow = (name) => /^(?:CLI::|host::ParseCommandLine$)/.test(qualifiedName(readable(name)));

const reach = new Set();
const todo = [target];
while (todo.length) {
  for (const caller of callers.get(todo.pop()) || []) {
    if (!reach.has(caller) && !beforeTheShow(caller)) {
      reach.add(caller);
      todo.push(caller);
    }
  }
}
// An exception wrapper calls back into the module through its entry points to the
// table (dynCall_*); those, and the module's own wrappers of the exception wrappers
// for 64-bit numbers, are on the stack as well.
for (const name of functions.keys()) if (/^(?:legal\w*\$)?(?:dynCall|invoke)_/.test(name) && reach.size) reach.add(name);
if (!reach.size) {
  console.error(`wait-reach: nothing in ${watFile} calls ${target}`);
  process.exit(65);
}
const names = [...reach].map((name) => unescaped(name).replaceAll('.', '*'));
writeFileSync(listFile, names.sort().join('\n') + '\n');
