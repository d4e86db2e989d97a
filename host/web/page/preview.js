// A preview over the seek bar: where the pointer hovers (or a finger touches),
// the exact picture of that moment and its scene's name. A module of its own,
// on a worker, renders it by a quiet run of the same show, so the run on show
// goes on undisturbed; the last few are kept, no more.
import { addressPairs, compiledModule } from './run.js';
import { files } from './files.js';
import { $, state } from './state.js';

const kWidth = 160, kHeight = 120;  // CSS pixels
const kKept = 8;
const bar = $('seek');
const box = $('preview');
const canvas = $('preview-picture');
const kept = new Map();  // by moment, look and size: ImageData, the newest last
let worker = null;
let readyFor = null;  // the run whose show the worker's command line makes
let wanted = null;  // the moment the pointer is over, still to be shown
let rendering = false;
let over = false;  // the pointer is over the bar

// The worker's side, sent to it as its source: the module made from the page's
// compiled one, given the show's files and the address, and asked for pictures.
function previewWorker() {
  let module = null;
  const strings = (list) => {
    const argv = module._malloc(4 * Math.max(1, list.length));
    list.forEach((s, i) => { module.HEAPU32[(argv >> 2) + i] = module.allocateUTF8(s); });
    return argv;
  };
  let queue = Promise.resolve();
  const take = async (data) => {
    if (data.script) {
      importScripts(data.script);
      module = await createVorlIntro({
        print() {}, printErr() {},
        instantiateWasm(imports, done) {
          WebAssembly.instantiate(data.wasm, imports).then((instance) => done(instance, data.wasm));
          return {};
        },
      });
    } else if (data.pairs) {
      if (!module.FS.analyzePath('/show').exists) module.FS.mkdir('/show');
      data.files.forEach((bytes, i) => module.FS.writeFile(`/show/${module.UTF8ToString(module._vorl_page_show_file(i))}`, bytes));
      const refusal = module.UTF8ToString(module._vorl_page_address(data.pairs.length, strings(data.pairs)));
      self.postMessage({ ready: refusal === '' });
    } else {
      const { t, width, height, crt } = data;
      const at = module._vorl_page_preview(t, width, height, crt);
      const pixels = at ? module.HEAPU8.slice(at, at + width * height * 4) : null;
      self.postMessage({ pixels }, pixels ? [pixels.buffer] : []);
    }
  };
  // In their order: the module is made before the first picture is asked of it.
  self.onmessage = ({ data }) => { queue = queue.then(() => take(data)); };
}

function ask(message) {
  return new Promise((done) => {
    worker.onmessage = ({ data }) => done(data);
    worker.postMessage(message);
  });
}

// The same show as the run on show: its files and its command line.
async function ready() {
  if (!worker) {
    worker = new Worker(URL.createObjectURL(new Blob([`(${previewWorker})()`], { type: 'text/javascript' })));
    worker.postMessage({ script: new URL('vorl-page.js', location.href).href, wasm: compiledModule() });
  }
  if (readyFor === state.current) return true;
  kept.clear();
  const { ready: made } = await ask({ pairs: addressPairs(), files: [files.picture, files.sound] });
  readyFor = made ? state.current : null;
  return made;
}

async function picture(t, width, height) {
  const key = `${t}|${state.look}|${width}x${height}`;
  let image = kept.get(key);
  if (image) {
    kept.delete(key);
  } else {
    const { pixels } = await ask({ t, width, height, crt: state.look === 'crt' });
    if (!pixels) return null;
    image = new ImageData(new Uint8ClampedArray(pixels.buffer), width, height);
    if (kept.size >= kKept) kept.delete(kept.keys().next().value);
  }
  kept.set(key, image);
  return image;
}

// The scene playing at `t`, by the marks the run on show told.
function sceneAt(t) {
  const scenes = state.marks.scenes.filter((s) => s.at <= t);
  return scenes.length ? scenes.at(-1).name : '';
}

// One preview at a time, of the latest moment asked for meanwhile.
async function render() {
  if (rendering) return;
  rendering = true;
  while (wanted && (await ready())) {
    const { t, asked } = wanted;
    wanted = null;
    const ratio = window.devicePixelRatio || 1;
    const image = await picture(t, Math.round(kWidth * ratio), Math.round(kHeight * ratio));
    if (!image) continue;
    canvas.width = image.width;
    canvas.height = image.height;
    canvas.getContext('2d').putImageData(image, 0, 0);
    const scene = sceneAt(t);
    $('preview-text').textContent = `${scene ? scene + ', ' : ''}${t.toFixed(2)} s`;
    box.hidden = !over;
    state.preview = { t, scene, asked, shown: performance.now() };
  }
  rendering = false;
}

// The moment under the pointer on the seek bar's scale, inside the show, and the preview above it.
function hover(event) {
  if (!state.marks || state.state !== 'running') return;
  const edges = bar.getBoundingClientRect();
  const along = Math.min(1, Math.max(0, (event.clientX - edges.left) / edges.width));
  const last = Math.ceil(state.marks.length * 100 - 1) / 100;
  const t = Math.min(Math.round(along * state.marks.length * 100) / 100, last);
  box.style.left = `${Math.min(Math.max(0, event.clientX - edges.left - kWidth / 2), edges.width - kWidth)}px`;
  over = true;
  wanted = { t, asked: event.timeStamp };
  render();
}

function leave() {
  over = false;
  wanted = null;
  box.hidden = true;
}

export function listenPreview() {
  bar.addEventListener('pointermove', hover);
  bar.addEventListener('pointerdown', hover);
  bar.addEventListener('pointerleave', leave);
  bar.addEventListener('pointerup', (event) => { if (event.pointerType !== 'mouse') leave(); });
  bar.addEventListener('pointercancel', leave);
}
