// The program's module, one for each run, and the host object it calls: the
// module tells the page what happens in the show, the page gives it the
// visitor's keys and holds on time.
import { audioReady, playSamples, restartAudioClock, startAudio } from './audio.js';
import { ended, heard, held, markScene, marked, placeCanvas, presented, output, showStatus, sceneOn } from './controls.js';
import { badDrop, fetchBytes, fetchShowFile, files } from './files.js';
import { $, address, fail, notice, state } from './state.js';

const kShotFile = '/screenshot.png';
let wasm = null;  // compiled once, instantiated for each run
let nextRun = null;

// What the visitor gives the show: the module takes it at its next frame boundary.
export function giveKey(name) {
  state.keys.push(name);
  if (state.inputArrived) state.inputArrived();
}

export function giveCommand(command) {
  if (state.state !== 'running') {
    // After the show, any way through time starts it again.
    if (state.state === 'ended' && command === 'restart') start();
    if (state.state === 'ended' && command.startsWith('seek ')) start(null, Number(command.slice(5)));
    return;
  }
  state.commands.push(command);
  state.times.command = performance.now();
  state.times.commandPicture = null;
  if (state.inputArrived) state.inputArrived();
}

// The object the module's web host calls; other modules add what they answer.
export const pageHost = {
  started(wall) {
    state.wallAtShowZero = wall;
    restartAudioClock();
  },
  sleepUntil(wall) { return new Promise((done) => setTimeout(done, wall - performance.now())); },
  output: () => output,
  present: presented,
  takeKey: () => state.keys.shift(),
  takeCommand: () => state.commands.shift(),
  nextInput() {
    if (state.keys.length || state.commands.length) return Promise.resolve();
    return new Promise((done) => { state.inputArrived = done; });
  },
  sceneMark: markScene,
  marks: marked,
  scene: sceneOn,
  line(text) {
    state.lines.push(text);
    $('captions').textContent = text;
  },
  held,
  audioReady,
  play: playSamples,
  record: heard,
  ended(end) {
    ended(end);
    nextRun = makeRun();
  },
};

// A fresh module for each run: the program's state starts as the PC's would.
function makeRun() {
  const errors = [];
  return createVorlIntro({
    page: pageHost,
    print: () => {},
    printErr: (line) => errors.push(line),
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
      return {};
    },
    onAbort: (what) => fail(`The show stopped: ${errors.at(-1) || what}`),
  });
}

// The compiled module, for a module of the page's own making.
export const compiledModule = () => wasm;

function putFiles(module) {
  if (!module.FS.analyzePath('/show').exists) module.FS.mkdir('/show');
  for (const [slot, name] of showFiles(module)) module.FS.writeFile(`/show/${name}`, files[slot]);
}

function showFiles(module) {
  return ['picture', 'sound'].map((slot, i) => [slot, module.UTF8ToString(module._vorl_page_show_file(i))]);
}

// As the address gives a time of day: a seek after the end replays the same show.
function timeOfDay(date) {
  const two = (n) => String(n).padStart(2, '0');
  const hundredths = Math.floor(date.getMilliseconds() / 10);
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}.${two(hundredths)}`;
}

// The address's names and values by turns, with the moment `from` in place of
// its own and the run's look and time of day.
export function addressPairs(from = null) {
  const kept = ([name]) => !(name === 't' && from !== null) && !(name === 'look' && state.lookChosen);
  const pairs = [...address].filter(kept).flat();
  if (state.lookChosen) pairs.push('look', state.look);
  if (!address.has('clock') && state.clock) pairs.push('clock', state.clock);
  if (from !== null) pairs.push('t', from.toFixed(3));
  return pairs;
}

// The address, with the moment `from` in place of its own, as the module's
// command line; or the module's line that refuses it.
function commandLine(module, from = null) {
  const strings = addressPairs(from).map((s) => module.allocateUTF8(s));
  const argv = module._malloc(4 * Math.max(1, strings.length));
  strings.forEach((s, i) => { module.HEAPU32[(argv >> 2) + i] = s; });
  const refusal = module.UTF8ToString(module._vorl_page_address(strings.length, argv));
  strings.forEach((s) => module._free(s));
  module._free(argv);
  if (refusal) return { refusal };
  const args = [];
  for (let i = 0, p; (p = module._vorl_page_argument(i)); ++i) args.push(module.UTF8ToString(p));
  return { args };
}

// `from`: the show time to start at, else the address's.
// `held`: the run starts paused, as the address's `paused` asks.
export async function start(event, from = null, { held = address.has('paused') && from === null } = {}) {
  if (badDrop) return notice(badDrop);
  if (state.state === 'starting' || state.state === 'running') return;
  state.times.start = event && event.timeStamp ? event.timeStamp : performance.now();
  if (from === null && !address.has('clock')) state.clock = timeOfDay(new Date());
  state.times.firstPicture = null;
  $('start').hidden = true;
  $('again').hidden = true;
  startAudio();
  state.keys = [];
  state.commands = held ? ['play-pause'] : [];
  state.events = [];
  state.lines = [];
  state.scenes = [];
  state.scene = '';
  state.status = state.message = state.endedAt = null;
  state.paused = false;
  state.state = 'starting';
  $('captions').textContent = '';
  const module = await (nextRun || makeRun());
  nextRun = null;
  state.current = module;
  putFiles(module);
  state.lastActivity = performance.now();
  showStatus();
  module.callMain(commandLine(module, from).args);
}

// The picture at its native size, as the program writes its screenshots.
export function screenshot() {
  const module = state.current;
  if (!module) return;
  const path = module.allocateUTF8(kShotFile);
  const written = module._vorl_page_screenshot(path);
  module._free(path);
  if (!written) return;
  const bytes = module.FS.readFile(kShotFile);
  module.FS.unlink(kShotFile);
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
  link.download = `vorl-intro-${new Date().toISOString().replace(/[:.]/g, '-')}.png`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

export function refit() {
  if (state.current) state.current._vorl_page_refit();
}

// Compiles the module and fetches the show's files; gives the address's refusal, if any.
export async function loadRun() {
  const compile = WebAssembly.compileStreaming
    ? WebAssembly.compileStreaming(fetch('vorl-page.wasm'))
    : fetchBytes('vorl-page.wasm').then((bytes) => WebAssembly.compile(bytes));
  wasm = await compile;
  nextRun = makeRun();
  // The module names the show's files.
  const first = await nextRun;
  const names = showFiles(first);
  const bytes = await Promise.all(names.map(([, name]) => fetchShowFile(name)));
  names.forEach(([slot], i) => { if (!files[slot]) files[slot] = bytes[i]; });
  putFiles(first);
  return commandLine(first).refusal || '';
}
