// The show's own files, and those the visitor drops or opens in their place.
import { notice } from './state.js';

const kMaxFileBytes = 64 * 1024 * 1024;
export const files = { picture: null, sound: null };  // by the slot the program opens them in
export let badDrop = null;

// A file dropped or opened takes the place of ours: a WAV the sound's, anything
// else the picture's. True when the show is to start with them.
export async function takeFiles(chosen) {
  if (!chosen.length) return false;
  badDrop = null;
  for (const file of chosen) {
    if (file.size > kMaxFileBytes) {
      badDrop = `${file.name} is over 64 MB: the show does not start.`;
      notice(badDrop);
      return false;
    }
  }
  const names = [];
  for (const file of chosen) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const riff = String.fromCharCode(...bytes.subarray(0, 4)) === 'RIFF';
    files[riff || /\.wav$/i.test(file.name) ? 'sound' : 'picture'] = bytes;
    names.push(file.name);
  }
  notice(`With ${names.join(' and ')}.`, { passing: true });
  return true;
}

export function fetchBytes(name) {
  return fetch(name).then((r) => {
    if (!r.ok) throw new Error(`${name}: ${r.status} ${r.statusText}`);
    return r.arrayBuffer();
  });
}

// The show's own file `name`: a WAV comes as the differences of its bytes, added up here.
export async function fetchShowFile(name) {
  if (!/\.wav$/.test(name)) return new Uint8Array(await fetchBytes(`data/${name}`));
  const bytes = new Uint8Array(await fetchBytes(`data/${name}.delta`));
  for (let i = 1; i < bytes.length; ++i) bytes[i] += bytes[i - 1];
  return bytes;
}
