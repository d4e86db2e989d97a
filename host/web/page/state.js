// The one record of the page's run, which the test and the visitor can see of it.
export const $ = (id) => document.getElementById(id);

export const address = new URLSearchParams(location.search);

export const state = {
  state: 'loading',  // loading, ready, starting, running, ended, refused, failed
  events: [], status: null, message: null, scene: '', paused: false, marks: null,
  endedAt: null,  // the show time the run ended at, as the module tells it
  // Page times in ms: the start button shown, the start asked for, the first picture with anything on
  // it; the visitor's last hold on time, and the first picture after it.
  times: { ready: null, start: null, firstPicture: null, command: null, commandPicture: null },
  drawn: 0,  // pictures put on the canvas
  pictureAt: null,  // the show time from which the picture on the canvas is on show, as the module tells it
  notices: [],  // every line put over the picture
  lines: [],  // the typed lines the live region was given, in their order
  scenes: [],  // each scene as the module told it, with the count of pictures drawn by then
  kiosk: address.has('kiosk'),
  look: address.get('look') === 'crt' ? 'crt' : 'sharp',
  lookChosen: false,  // by the button, over the address's
  clock: address.get('clock'),  // the run's time of day: the address's, else the local time at its start
  wallAtShowZero: 0,
  audioAtShowZero: null,  // the audio context's time at show time 0, fixed at the first sound
  heldAt: 0,
  lastActivity: 0,
  current: null,  // the module of the run on show, or of the last one
  keys: [],
  commands: [],
  inputArrived: null,  // resolves the module's wait while show time stands still
  showTime() {
    if (this.endedAt !== null) return this.endedAt;
    return this.paused ? this.heldAt : (performance.now() - this.wallAtShowZero) / 1000;
  },
};
window.vorlShow = state;

const kNoticeMs = 6000;  // how long a passing notice stays over the picture
let noticeTimer = 0;

// A line over the picture; a passing one goes after a while.
export function notice(text, { passing = false } = {}) {
  state.notices.push(text);
  clearTimeout(noticeTimer);
  $('notice').textContent = text;
  if (passing) noticeTimer = setTimeout(() => { $('notice').textContent = ''; }, kNoticeMs);
}

export function fail(text) {
  state.state = 'failed';
  $('start').hidden = true;
  notice(text);
}
