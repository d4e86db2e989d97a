// The seek bar held in the hand: a drag shows the picture at the thumb as it
// moves, the show standing silent meanwhile (the module's scrub), and lands
// where it is let go, playing on if it played before.
import { giveCommand } from './run.js';
import { $, state } from './state.js';

const bar = $('seek');
let held = false;
let sought = null;  // the moment last asked for in this drag
let landed = null;  // the release's moment, which its change event repeats

export const scrubbing = () => held;

// While a seek is under way the module takes no command: only the latest thumb
// position waits for it, in place of the one before.
function seek(value) {
  if (value === sought) return;
  sought = value;
  const last = state.commands.length - 1;
  if (last >= 0 && state.commands[last].startsWith('seek ')) state.commands[last] = `seek ${value}`;
  else giveCommand(`seek ${value}`);
}

function grab() {
  if (held || state.state !== 'running') return;
  held = true;
  sought = landed = null;
  giveCommand('scrub-start');
}

function letGo() {
  if (!held) return;
  held = false;
  seek(landed = bar.value);
  giveCommand('scrub-end');
}

// A step by the keyboard, or a click where no drag began, is one seek.
function changed() {
  if (held) return;
  if (bar.value === landed) {
    landed = null;
    return;
  }
  giveCommand(`seek ${bar.value}`);
}

export function listenScrub() {
  bar.addEventListener('pointerdown', grab);
  bar.addEventListener('input', () => { if (held) seek(bar.value); });
  bar.addEventListener('change', changed);
  for (const kind of ['pointerup', 'pointercancel']) window.addEventListener(kind, letGo);
  window.addEventListener('blur', letGo);
}
