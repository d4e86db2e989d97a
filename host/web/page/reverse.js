// Reverse play while its button or Alt+Backspace is held: the show goes back at
// the display's rate, silent (the module's reverse play), and stays paused
// where it is let go.
import { giveCommand } from './run.js';
import { $, state } from './state.js';

const button = $('reverse');
let holding = false;

function hold(on) {
  if (on === holding || (on && state.state !== 'running')) return;
  holding = on;
  button.setAttribute('aria-pressed', String(on));
  giveCommand(on ? 'reverse-start' : 'reverse-end');
}

const held = (event) => event.key === ' ' || event.key === 'Enter';

export function listenReverse() {
  button.addEventListener('pointerdown', (event) => {
    button.setPointerCapture(event.pointerId);
    hold(true);
  });
  for (const kind of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(kind, () => hold(false));
  // A long press is the hold, not the menu a touch screen gives it.
  button.addEventListener('contextmenu', (event) => event.preventDefault());
  button.addEventListener('keydown', (event) => {
    if (!held(event)) return;
    event.preventDefault();
    if (!event.repeat) hold(true);
  });
  button.addEventListener('keyup', (event) => { if (held(event)) hold(false); });
  window.addEventListener('keydown', (event) => {
    if (!event.altKey || event.code !== 'Backspace') return;
    event.preventDefault();
    if (!event.repeat) hold(true);
  });
  window.addEventListener('keyup', (event) => { if (event.code === 'Backspace') hold(false); });
  window.addEventListener('blur', () => hold(false));
}
