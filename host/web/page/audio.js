// The card's sound through Web Audio, each run of samples at its show time.
import { notice, state } from './state.js';

const kAudioLatency = 0.06;  // s from a sample's show time to its scheduling, for the card to catch up
let audio = null;
let noticed = false;

export const audioReady = () => audio !== null;
export function restartAudioClock() { state.audioAtShowZero = null; }

// Sound may start only from the visitor's gesture: the first tap, click or key makes it.
export function startAudio() {
  if (audio) return audio.state === 'suspended' && audio.resume();
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return notice('No Web Audio here: the show goes on without sound.', { passing: true });
  // Played as media, not as a page's effects: the ringer switch of a phone leaves it on where the browser lets it.
  if (navigator.audioSession) navigator.audioSession.type = 'playback';
  audio = new Context();
  audio.resume();
}

function soundRunning() {
  if (audio.state === 'running') return true;
  if (!noticed) notice('The browser holds the sound back: the show goes on without it.', { passing: true });
  noticed = true;
  return false;
}

export function playSamples(samples, channels, rate, start) {
  if (!audio || !soundRunning()) return;
  const frames = samples.length / channels;
  const buffer = audio.createBuffer(channels, frames, rate);
  for (let c = 0; c < channels; ++c) {
    const out = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i] = (samples[i * channels + c] - 128) / 128;
  }
  const source = audio.createBufferSource();
  source.buffer = buffer;
  source.connect(audio.destination);
  // One mapping for the whole run, so that each run of samples starts where the one before ends.
  if (state.audioAtShowZero === null) state.audioAtShowZero = audio.currentTime - (performance.now() - state.wallAtShowZero) / 1000;
  const when = state.audioAtShowZero + start + kAudioLatency;
  // The audio clock moves on during a task: a late run starts at the same reading it is late by.
  const now = audio.currentTime;
  const late = now - when;
  if (late >= buffer.duration) return;
  if (late > 0) source.start(now, late);
  else source.start(when);
}
