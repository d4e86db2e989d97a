// The page's figures in headless chromium (software rendering):
//   node bench/web/page-bench.mjs PAGE_FOLDER [RUNS]
// what the page loads, gzip-compressed; from opening the address to the start
// button and from the click to the logo's first picture; the whole show's CPU
// use from the browser's own process times, beside an empty page in the same run.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { Browser, servePage } from '../../tests/host/web/browser.mjs';

const [folder, runsArgument = '5'] = process.argv.slice(2);
const runs = Number(runsArgument);
const kLoaded = ['index.html', 'page.css', 'page.js', 'vorl-page.js', 'vorl-page.wasm', 'data/kr-z12.gif', 'data/rumble.wav'];
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const range = (values) => `${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)}`;

let total = 0;
for (const name of kLoaded) total += gzipSync(readFileSync(join(folder, name))).length;
const wasm = gzipSync(readFileSync(join(folder, 'vorl-page.wasm'))).length;
console.log(`page download: ${(total / 1024).toFixed(0)} KiB gzip-compressed, the module ${(wasm / 1024).toFixed(0)} KiB of it (target at most 1024 KiB)`);

const server = await servePage(folder);
const browser = new Browser();
try {
  const toButton = [], toPicture = [];
  for (let run = 0; run < runs; ++run) {
    const page = await browser.open(server.url);
    await page.waitFor('vorlShow.times.ready !== null', 10000, 'the start button');
    toButton.push(await page.evaluate('vorlShow.times.ready'));
    const box = await page.evaluate('JSON.parse(JSON.stringify(document.getElementById("start").getBoundingClientRect()))');
    const at = { x: box.left + box.width / 2, y: box.top + box.height / 2, button: 'left', clickCount: 1 };
    await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at });
    await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at });
    await page.waitFor('vorlShow.times.firstPicture !== null', 10000, 'the logo');
    toPicture.push(await page.evaluate('vorlShow.times.firstPicture - vorlShow.times.start'));
    await browser.send('Target.closeTarget', { targetId: page.targetId });
  }
  console.log(`open to start button: ${range(toButton)} ms over ${runs} runs (target at most 500 ms)`);
  console.log(`click to the logo's first picture: ${range(toPicture)} ms (target at most 300 ms)`);

  // CPU seconds of every browser process, as the browser counts them.
  const cpu = async () => (await browser.send('SystemInfo.getProcessInfo')).processInfo.reduce((s, p) => s + p.cpuTime, 0);
  const busy = async (seconds) => {
    const [before, start] = [await cpu(), Date.now()];
    await seconds();
    return ((await cpu()) - before) / ((Date.now() - start) / 1000);
  };
  const empty = await browser.open('about:blank');
  const idle = await busy(() => sleep(10000));
  await browser.send('Target.closeTarget', { targetId: empty.targetId });
  const page = await browser.open(`${server.url}?autoplay&clock=12:00:00.00`);
  await page.waitFor("vorlShow.state === 'running'", 10000, 'the show');
  const showing = await busy(async () => {
    await page.waitFor("vorlShow.events.some((e) => e.text === 'www.vorl.example.org bbs@example.org')", 40000, 'the credits');
    await sleep(1000);
  });
  console.log(`whole show: ${((showing - idle) * 100).toFixed(1)} % of a core above an empty page ` +
              `(${(showing * 100).toFixed(1)} % against ${(idle * 100).toFixed(1)} %; target at most 15 %)`);
} finally {
  server.stop();
  await browser.close();
}
