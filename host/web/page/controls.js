// The picture's place, the controls and the keys: what the visitor sees of the
// run and how they hold it.
import { startAudio } from './audio.js';
import { switchLook } from './look.js';
import { listenPreview } from './preview.js';
import { listenReverse } from './reverse.js';
import { giveCommand, giveKey, refit, screenshot, start } from './run.js';
import { listenScrub, scrubbing } from './scrub.js';
import { $, notice, state } from './state.js';

const kIdleMs = 3000;  // the controls hide after this long without the visitor
const kKeyNames = {
  Escape: 'Esc', Enter: 'Enter', ' ': 'Space', Tab: 'Tab', Backspace: 'Backspace',
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
};
// The time keys, as the window has them where the browsers leave them free
// (Alt+Left and Right go back and forward in the history, Alt+Home home).
const kTimeKeys = {
  Pause: 'play-pause', 'Alt+KeyP': 'play-pause', 'Alt+Period': 'frame-step', 'Alt+Comma': 'frame-back',
  'Alt+PageUp': 'previous-scene',
  'Alt+PageDown': 'next-scene', 'Alt+KeyJ': 'back', 'Alt+KeyL': 'forward', 'Alt+KeyR': 'restart',
};
const kTimeButtons = {
  play: 'play-pause', stepBack: 'frame-back', step: 'frame-step', back: 'back', forward: 'forward', previous: 'previous-scene',
  next: 'next-scene', restart: 'restart',
};

const stage = $('stage');
const screen = $('screen');
// Opaque: the browser need not blend the picture with what lies under it.
const canvas = screen.getContext('2d', { alpha: false });
export let output = { width: 0, height: 0 };  // the stage in device pixels, where the module puts the picture
let place = null;
let pendingScenes = [];
let statusTimer = 0;

export function measureOutput() {
  const ratio = window.devicePixelRatio || 1;
  const size = { width: Math.round(stage.clientWidth * ratio), height: Math.round(stage.clientHeight * ratio) };
  const changed = size.width !== output.width || size.height !== output.height;
  output = size;
  // While a run is on, the module sees the new size at its next frame boundary, or at once when paused.
  if (!changed || !state.current) return;
  if (state.state !== 'running' && state.state !== 'starting') refit();
  else if (state.paused && state.inputArrived) state.inputArrived();
}

// The canvas holds `pixels` and fills `at`, in device pixels; the browser scales them by the nearest pixel.
export function placeCanvas(at, pixels) {
  if (place && at.x === place.x && at.y === place.y && at.width === place.width && at.height === place.height &&
      screen.width === pixels.width && screen.height === pixels.height) return;
  place = at;
  const ratio = window.devicePixelRatio || 1;
  screen.width = pixels.width;
  screen.height = pixels.height;
  Object.assign(screen.style, {
    left: `${at.x / ratio}px`, top: `${at.y / ratio}px`, width: `${at.width / ratio}px`, height: `${at.height / ratio}px`,
  });
}

export function presented(rgba, pixels, at, first, end, pictureAt) {
  placeCanvas(at, pixels);
  const rows = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
  canvas.putImageData(new ImageData(rows, pixels.width, end - first), 0, first);
  ++state.drawn;
  state.pictureAt = pictureAt;
  const times = state.times;
  if (times.command !== null && times.commandPicture === null) times.commandPicture = performance.now();
  if (times.firstPicture === null && rows.some((v, i) => i % 4 !== 3 && v !== 0)) times.firstPicture = performance.now();
  if (state.state === 'starting') running();
}

function running() {
  state.state = 'running';
  $('play').disabled = false;
  if (!state.kiosk) statusTimer = setInterval(() => { if (!state.paused) showStatus(); }, 250);
}

// The seek bar and the time, and the controls hidden while the visitor leaves them be.
export function showStatus() {
  const t = Math.max(0, state.showTime());
  if (!scrubbing() && document.activeElement !== $('seek')) $('seek').value = t.toFixed(2);
  const scene = state.scene;
  $('time').textContent = `${state.paused ? 'paused, ' : ''}${scene ? scene + ', ' : ''}${t.toFixed(1)} s`;
  const idle = state.state === 'running' && !state.paused && performance.now() - state.lastActivity > kIdleMs;
  document.body.classList.toggle('idle', idle);
}

export function markScene(name, at) { pendingScenes.push({ name, at }); }

export function marked(length) {
  state.marks = { length, scenes: pendingScenes };
  pendingScenes = [];
  $('seek').max = length.toFixed(2);
  $('scenes').replaceChildren(...state.marks.scenes.map((scene) => new Option(scene.name, scene.at.toFixed(2))));
}

export function sceneOn(name) {
  state.scene = name;
  state.scenes.push({ name, drawn: state.drawn });
  $('escape').hidden = name !== 'melt';
  showStatus();
}

export function held(isHeld, at) {
  state.paused = isHeld;
  state.heldAt = at;
  $('play').textContent = isHeld ? '▶' : '❚❚';
  $('play').setAttribute('aria-label', isHeld ? 'Play' : 'Pause');
  showStatus();
}

export function heard(line) { state.events.push(JSON.parse(line)); }

export function ended({ status, message, refused, at }) {
  clearInterval(statusTimer);
  state.paused = false;
  state.status = status;
  state.message = message;
  state.endedAt = at;
  state.state = refused ? 'refused' : 'ended';
  $('escape').hidden = true;
  $('start').hidden = true;
  $('play').disabled = true;
  if (message) notice(message);
  showStatus();
  if (!state.kiosk && !refused) {
    $('again').hidden = false;
    $('again').focus();
  }
}

// A moment the page takes: inside the show, to the hundredth above the moment on
// show, before the next frame boundary, so that the link shows the picture on show here.
function linkHere() {
  const link = new URL(location.href);
  let t = Math.ceil(Math.max(0, state.showTime()) * 100) / 100;
  if (state.marks) t = Math.min(t, state.marks.length - 0.01);
  link.searchParams.set('t', t.toFixed(2));
  // The same time of day makes the same show, so the moment is the one on show here.
  if (state.clock) link.searchParams.set('clock', state.clock);
  if (state.paused) link.searchParams.set('paused', '');
  else link.searchParams.delete('paused');
  const text = link.href.replace(/paused=(&|$)/, 'paused$1');
  if (!navigator.clipboard) return notice(text);
  navigator.clipboard.writeText(text).then(() => notice('A link to this moment is on the clipboard.', { passing: true }),
                                           () => notice(text));
}

// Fullscreen where the browser has it, with Esc kept for the show where it can
// be; elsewhere the stage fills the viewport.
function toggleFullscreen() {
  const enter = stage.requestFullscreen || stage.webkitRequestFullscreen;
  if (document.fullscreenElement || document.webkitFullscreenElement) {
    (document.exitFullscreen || document.webkitExitFullscreen).call(document);
  } else if (enter && (document.fullscreenEnabled || document.webkitFullscreenEnabled)) {
    Promise.resolve(enter.call(document.documentElement))
      .then(() => navigator.keyboard && navigator.keyboard.lock && navigator.keyboard.lock(['Escape']))
      .catch(() => {});
  } else {
    fill(!document.body.classList.contains('filling'));
  }
}

function fill(on) {
  document.body.classList.toggle('filling', on);
  $('unfill').hidden = !on;
  measureOutput();
}

function onFullscreenChange() {
  if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  measureOutput();
}

function pageKey(event) {
  const timeKey = kTimeKeys[`${event.altKey ? 'Alt+' : ''}${event.code}`];
  if (timeKey) {
    giveCommand(timeKey);
  } else if (event.key === 'F8') {
    if (!event.repeat) screenshot();
  } else if (event.altKey && event.code === 'KeyC') {
    if (!event.repeat) $('look').click();
  } else if (event.altKey && event.key === 'Enter') {
    if (!event.repeat) toggleFullscreen();
  } else {
    return false;
  }
  event.preventDefault();
  return true;
}

function onKey(event) {
  startAudio();
  state.lastActivity = performance.now();
  document.body.classList.add('keyboard');
  if (pageKey(event) || state.state !== 'running' || event.ctrlKey || event.altKey || event.metaKey) return;
  // A key on a focused control works that control.
  if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
  const name = kKeyNames[event.key] || (event.key.length === 1 || /^F\d+$/.test(event.key) ? event.key : null);
  if (!name) return;
  // The function keys keep their meaning to the browser as well.
  if (!/^F\d+$/.test(name)) event.preventDefault();
  if (name === 'Esc' && document.body.classList.contains('filling') && state.scene !== 'melt') fill(false);
  giveKey(name);
}

// A tap or click on the picture is a key stroke for the show; in a kiosk, on a
// paused picture, it goes on.
function onTap(event) {
  startAudio();
  if (event.target.closest('button, #controls') || state.state !== 'running') return;
  if (state.paused && state.kiosk) return giveCommand('play-pause');
  giveKey('Enter');
}

// The start button over a picture held at the address's moment plays it on.
function onStart(event) {
  startAudio();
  if (state.state === 'running') {
    $('start').hidden = true;
    if (state.paused) giveCommand('play-pause');
    return;
  }
  start(event);
}

export function listen() {
  window.addEventListener('keydown', onKey);
  window.addEventListener('resize', measureOutput);
  document.addEventListener('fullscreenchange', onFullscreenChange);
  document.addEventListener('webkitfullscreenchange', onFullscreenChange);
  stage.addEventListener('pointerup', onTap);
  $('start').addEventListener('click', onStart);
  $('again').addEventListener('click', start);
  $('escape').addEventListener('click', () => giveKey('Esc'));
  for (const [id, command] of Object.entries(kTimeButtons)) $(id).addEventListener('click', () => giveCommand(command));
  listenScrub();
  listenReverse();
  listenPreview();
  $('link').addEventListener('click', linkHere);
  $('keys').addEventListener('click', () => {
    const list = $('key-list');
    list.hidden = !list.hidden;
    $('keys').setAttribute('aria-expanded', String(!list.hidden));
  });
  for (const kind of ['pointermove', 'pointerdown', 'focusin'])
    document.addEventListener(kind, () => { state.lastActivity = performance.now(); document.body.classList.remove('idle'); });
  $('unfill').addEventListener('click', () => fill(false));
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('screenshot').addEventListener('click', screenshot);
  $('look').setAttribute('aria-pressed', String(state.look === 'crt'));
  $('look').addEventListener('click', () => {
    state.look = switchLook(state.current, state.look);
    state.lookChosen = true;
    $('look').setAttribute('aria-pressed', String(state.look === 'crt'));
  });
  $('open').addEventListener('click', () => $('files').click());
  document.body.classList.toggle('kiosk', state.kiosk);
  // The keys are listed where there is a keyboard, which a fine pointer stands for until a key is pressed.
  document.body.classList.toggle('keyboard', matchMedia('(pointer: fine)').matches);
  measureOutput();
}
