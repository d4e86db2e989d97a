// "Save clip": the scene on show, or the part marked, as the program's own GIF
// clip, made in the module by a replay of the same show while the picture here
// holds; the show goes on from where it stood.
import { files } from './files.js';
import { giveCommand, pageHost } from './run.js';
import { $, notice, state } from './state.js';

const clip = { marks: [], making: false, cancel: false, hashes: '' };
state.clip = { state: null, name: null, bytes: 0, progress: [] };  // for the visitor's eyes and the tests

// The moment on show, inside the show, as a link gives it: the hundredth above it,
// so that the clip has the picture on show here.
function here() {
  let t = Math.ceil(Math.max(0, state.showTime()) * 100) / 100;
  if (state.marks) t = Math.min(t, state.marks.length - 0.01);
  return t.toFixed(2);
}

function label() {
  const [from, to] = clip.marks;
  $('mark').textContent = to ? 'Clear marks' : from ? 'Mark out' : 'Mark in';
  $('clip').textContent = clip.making ? 'Cancel clip' : 'Save clip';
  $('clip').setAttribute('aria-label', clip.making ? 'Cancel the clip'
    : to ? `Save a GIF clip from ${from} s to ${to} s` : 'Save a GIF clip of the scene on show');
}

function mark() {
  if (clip.marks.length === 2) {
    clip.marks = [];
  } else if (clip.marks.length === 0) {
    clip.marks = [here()];
    notice(`The clip starts at ${clip.marks[0]} s: Mark out where it ends.`, { passing: true });
  } else {
    const t = here();
    if (t === clip.marks[0]) return notice('Mark out at another moment than the start.', { passing: true });
    clip.marks = [clip.marks[0], t].sort((a, b) => a - b);
    notice(`The clip is ${clip.marks[0]}-${clip.marks[1]} s: Save clip saves it.`, { passing: true });
  }
  label();
}

async function hexDigest(bytes) {
  if (!crypto.subtle) return 'unknown';
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// The show's files by their names in the module, as the program's recipe says them.
async function dataHashes() {
  const module = state.current;
  const words = [];
  for (const [i, slot] of ['picture', 'sound'].entries())
    words.push(`${module.UTF8ToString(module._vorl_page_show_file(i))}:${await hexDigest(files[slot])}`);
  return words.join(' ');
}

async function saveClip() {
  if (clip.making) {
    clip.cancel = true;
    return;
  }
  if (state.state !== 'running') return notice('A clip is made while the show runs.', { passing: true });
  clip.hashes = await dataHashes();
  clip.making = true;
  clip.cancel = false;
  state.clip = { state: 'making', name: null, bytes: 0, progress: [] };
  label();
  notice('Making the clip…');
  giveCommand(clip.marks.length === 2 ? `clip ${clip.marks[0]} ${clip.marks[1]}` : 'clip');
}

function download(bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/gif' }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// What the module calls while it makes a clip.
const clipHost = {
  dataHashes: () => clip.hashes,
  // The line, a live region's, changes by tenths: a screen reader is not kept talking.
  clipProgress(fraction) {
    const tenths = Math.floor(fraction * 10);
    if (tenths !== Math.floor((state.clip.progress.at(-1) ?? -1) * 10))
      notice(`Making the clip: ${tenths * 10}% (Cancel clip stops it)`);
    state.clip.progress.push(fraction);
  },
  clipCancelled: () => clip.cancel,
  clipEnded({ part, made, file, message }) {
    clip.making = false;
    label();
    const name = `vorl-intro-${part}.gif`;
    if (!made) {
      state.clip.state = message ? 'failed' : 'cancelled';
      return notice(message || 'The clip was cancelled.', { passing: true });
    }
    const module = state.current;
    const bytes = module.FS.readFile(file);
    module.FS.unlink(file);
    Object.assign(state.clip, { state: 'saved', name, bytes: bytes.length });
    download(bytes, name);
    notice(`Saved ${name} (${Math.ceil(bytes.length / 1024)} KB).`, { passing: true });
  },
};

export function listenClip() {
  Object.assign(pageHost, clipHost);
  $('mark').addEventListener('click', mark);
  $('clip').addEventListener('click', saveClip);
  label();
}
