// The show on this page: the program's module hands the picture scaled to its
// place, plays the card's sound through Web Audio and takes the keys and taps.
import { startAudio } from './audio.js';
import { listenClip } from './clip.js';
import { listen } from './controls.js';
import { takeFiles } from './files.js';
import { loadRun, start } from './run.js';
import { $, address, fail, notice, state } from './state.js';

const stillWanted = matchMedia('(prefers-reduced-motion: reduce)').matches;

async function chosen(files) {
  if (await takeFiles(files)) start();
}

function onDrop(event) {
  event.preventDefault();
  document.body.classList.remove('dragging');
  chosen([...event.dataTransfer.files]);
}

function offerStart() {
  $('start').hidden = false;
  $('start').focus();
  state.times.ready = performance.now();
}

// A link to a moment opens on its picture, held; without `paused` the start button
// over it plays on from there, with sound.
function ready() {
  state.state = 'ready';
  if (address.has('autoplay') && !stillWanted) return start();
  if (address.has('t')) {
    startAudio();
    start(null, null, { held: true });
    if (!address.has('paused')) offerStart();
    return;
  }
  offerStart();
  if (address.has('autoplay')) notice('The show waits for you to start it: this device asks for less motion.');
}

async function load() {
  listen();
  listenClip();
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', onDrop);
  $('files').addEventListener('change', () => chosen([...$('files').files]));
  const refusal = await loadRun();
  if (refusal) {
    state.state = 'refused';
    return notice(refusal);
  }
  ready();
}

load().catch((error) => fail(`The show cannot load: ${error.message}`));
