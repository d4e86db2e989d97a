// Time in the hand on the page, in headless chromium (software rendering), beside
// the native output unit's figures in the same run:
//   node bench/web/page-time-bench.mjs PAGE_FOLDER SEEK_BENCH [ROUNDS]
// a seek while paused at 1, 10, 20 and 28 s of show time, from the visitor's
// command to the new picture; reverse play's frames a second from 20 s; a
// preview's latency, from the pointer's move over the seek bar to its picture.
// SEEK_BENCH is the native bench (build-bench/bench/output/seek_bench).
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';

import { Browser, servePage } from '../../tests/host/web/browser.mjs';

const [folder, seekBench, roundsArgument = '5'] = process.argv.slice(2);
const rounds = Number(roundsArgument);
if (!folder || !seekBench || !Number.isInteger(rounds) || rounds < 1) {
  console.error('usage: node bench/web/page-time-bench.mjs PAGE_FOLDER SEEK_BENCH [ROUNDS]');
  process.exit(64);
}
const kMoments = [1, 10, 20, 28];
const kSettled = 'vorlShow.paused && vorlShow.commands.length === 0';
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const figures = (values) => `median ${median(values).toFixed(1)} ms, worst ${Math.max(...values).toFixed(1)} ms`;
const load = () => loadavg().map((v) => v.toFixed(1)).join(' ');

console.log(`load average at the start: ${load()}`);
console.log('== natively (bench/output/seek_bench)');
process.stdout.write(execFileSync(seekBench, { encoding: 'utf8' }));

const server = await servePage(folder);
const browser = new Browser({ width: 960, height: 720 });
try {
  const page = await browser.open(`${server.url}?t=5&paused&clock=12:00:00.00`);
  await page.waitFor(`${kSettled} && vorlShow.marks !== null`, 60000, 'the hold');
  const length = await page.evaluate('vorlShow.marks.length');

  console.log('== the page');
  // Taking turns between the moments, each seek from another moment.
  const costs = new Map(kMoments.map((t) => [t, []]));
  for (let round = 0; round < rounds; ++round) {
    for (const t of kMoments) {
      const target = Math.min(t, length - 0.01);
      await page.evaluate(`(() => { const seek = document.getElementById('seek'); seek.value = '${target}';
                                    seek.dispatchEvent(new Event('change')); })()`);
      await page.waitFor(`${kSettled} && vorlShow.times.commandPicture !== null`, 60000, `the seek to ${t} s`);
      costs.get(t).push(await page.evaluate('vorlShow.times.commandPicture - vorlShow.times.command'));
    }
  }
  for (const [t, values] of costs) console.log(`page seek to ${String(t).padStart(2)} s: ${figures(values)} (target 50 ms)`);

  // Reverse play from 20 s for two seconds of the page's clock, counting the frames it lands on.
  await page.evaluate(`(() => { const seek = document.getElementById('seek'); seek.value = '20';
                                seek.dispatchEvent(new Event('change')); })()`);
  await page.waitFor(`${kSettled} && Math.abs(vorlShow.heldAt - 20) < 0.02`, 60000, 'the hold at 20 s');
  await page.evaluate(`(() => { window.landings = []; let held = vorlShow.heldAt;
    Object.defineProperty(vorlShow, 'heldAt', { get: () => held, set: (t) => { held = t; landings.push(performance.now()); } });
    return true; })()`);
  const key = { key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8, modifiers: 1 };
  await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key });
  await page.waitFor('landings.length > 1 && landings.at(-1) - landings[0] > 2000', 60000, 'two seconds of reverse play');
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  const landings = await page.evaluate('landings');
  const fps = ((landings.length - 1) / (landings.at(-1) - landings[0])) * 1000;
  console.log(`page reverse play from 20 s: ${fps.toFixed(1)} frames a second (target 15)`);
  await page.waitFor(kSettled, 60000, 'reverse play let go');

  // Each preview at a moment not yet kept, from the pointer's move to its picture.
  const bar = await page.evaluate('JSON.parse(JSON.stringify(document.getElementById("seek").getBoundingClientRect()))');
  const latency = new Map(kMoments.map((t) => [t, []]));
  for (let round = 0; round < rounds; ++round) {
    for (const t of kMoments) {
      const x = bar.left + (bar.width * Math.min(t - round * 0.1, length - 0.05)) / length;
      await page.evaluate('vorlShow.preview = null');
      await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y: bar.top + bar.height / 2 });
      await page.waitFor('vorlShow.preview', 60000, `the preview near ${t} s`);
      latency.get(t).push(await page.evaluate('vorlShow.preview.shown - vorlShow.preview.asked'));
    }
  }
  for (const [t, values] of latency) console.log(`page preview near ${String(t).padStart(2)} s: ${figures(values)} (target 100 ms)`);
} finally {
  server.stop();
  await browser.close();
}
console.log(`load average at the end: ${load()}`);
