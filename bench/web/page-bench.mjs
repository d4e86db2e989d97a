// The page's figures in headless chromium (software rendering), each beside its
// anchor in the same run:
//   node bench/web/page-bench.mjs PAGE_FOLDER [RUNS [OTHER_PAGE_FOLDER]]
// what the page loads, gzip-compressed, and by file; on the page's own clock, from opening the
// address to the start button and from the click to the logo's first picture,
// against a page that is only a button, and from opening a held link to its
// picture; a seek while paused, from the visitor's
// command to the new picture; the CPU time of the renderer and GPU processes over
// the whole show at 960x720 and while paused, against a clean empty page, each in
// a fresh browser, and the whole show of another build of the page when given.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { Browser, servePage } from '../../tests/host/web/browser.mjs';

const [folder, runsArgument = '5', otherFolder] = process.argv.slice(2);
const runs = Number(runsArgument);
if (!folder || !Number.isInteger(runs) || runs < 1) {
  console.error('usage: node bench/web/page-bench.mjs PAGE_FOLDER [RUNS [OTHER_PAGE_FOLDER]]');
  process.exit(64);
}
// What a visit loads: the files the service worker keeps (the page as './'), and the worker.
const kLoaded = [...JSON.parse(/kFiles=(\[[^\]]*\])/.exec(readFileSync(join(folder, 'sw.js'), 'utf8'))[1]), 'sw.js']
  .map((name) => (name === './' ? 'index.html' : name));
const kModule = kLoaded.find((name) => name.endsWith('.wasm'));
const kButtonPage = 'data:text/html,<button id="start">Start</button><script>vorlShow = { times: { ready: performance.now() } };' +
  'document.getElementById("start").onclick = (e) => { vorlShow.times.start = e.timeStamp; vorlShow.times.firstPicture = performance.now(); };</script>';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const range = (values) => `${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)}`;
const progress = (text) => process.stderr.write(`${text}\n`);

const loaded = kLoaded.map((name) => [name, gzipSync(readFileSync(join(folder, name)), { level: 9 }).length]);
const total = loaded.reduce((sum, [, bytes]) => sum + bytes, 0);
const wasm = loaded.find(([name]) => name === kModule)[1];
console.log(`page download: ${(total / 1000).toFixed(1)} KB gzip-compressed (${(total / 1024).toFixed(1)} KiB), ` +
            `the module ${(wasm / 1000).toFixed(1)} KB of it (target at most 250 KB)`);
console.log(`  by file: ${loaded.sort((a, b) => b[1] - a[1]).map(([name, bytes]) => `${name} ${(bytes / 1000).toFixed(1)}`).join(', ')}`);

async function click(page, id) {
  const at = { ...(await page.centreOf(id)), button: 'left', clickCount: 1 };
  await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at });
  await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at });
}

// Opening `url` to its start button, and its click to the first picture, in ms of the page's clock.
async function startTimes(browser, url) {
  const page = await browser.open(url);
  await page.waitFor('vorlShow.times.ready != null', 10000, 'the start button');
  const ready = await page.evaluate('vorlShow.times.ready');
  await click(page, 'start');
  await page.waitFor('vorlShow.times.firstPicture != null', 10000, 'the first picture');
  const picture = await page.evaluate('vorlShow.times.firstPicture - vorlShow.times.start');
  await browser.send('Target.closeTarget', { targetId: page.targetId });
  return { ready, picture };
}

// Opening a link held at 13 s to its picture, in ms of the page's clock: no click.
async function heldPicture(browser, url) {
  const page = await browser.open(`${url}?t=13&paused&clock=12:00:00.00`);
  await page.waitFor('vorlShow.paused && vorlShow.times.firstPicture != null', 10000, 'the held picture');
  const picture = await page.evaluate('vorlShow.times.firstPicture');
  await browser.send('Target.closeTarget', { targetId: page.targetId });
  return picture;
}

// CPU seconds of the renderer and GPU processes, as the browser counts them.
async function pageCpu(browser) {
  const { processInfo } = await browser.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer' || p.type === 'GPU').reduce((s, p) => s + p.cpuTime, 0);
}

// Share of a core the page's processes take while `during` runs, in a fresh browser at `url`.
async function coreShare(url, during) {
  const browser = new Browser({ width: 960, height: 720 });
  try {
    const page = await browser.open(url);
    await sleep(2000);  // the browser's own start-up settles
    const [before, start] = [await pageCpu(browser), Date.now()];
    const seconds = await during(page);
    const used = (await pageCpu(browser)) - before;
    return { share: used / ((Date.now() - start) / 1000), seconds };
  } finally {
    await browser.close();
  }
}

const server = await servePage(folder);
try {
  const browser = new Browser();
  const ours = { ready: [], picture: [], held: [] }, anchor = { ready: [], picture: [] };
  try {
    for (let run = 0; run < runs; ++run) {
      progress(`start times, run ${run + 1} of ${runs}`);
      const a = await startTimes(browser, kButtonPage), o = await startTimes(browser, server.url);
      anchor.ready.push(a.ready), anchor.picture.push(a.picture), ours.ready.push(o.ready), ours.picture.push(o.picture);
      ours.held.push(await heldPicture(browser, server.url));
    }
  } finally {
    await browser.close();
  }
  console.log(`open to start button: ${range(ours.ready)} ms against ${range(anchor.ready)} ms for a page that is only a button, ` +
              `${runs} runs (target at most 60 ms)`);
  console.log(`click to the logo's first picture: ${range(ours.picture)} ms against ${range(anchor.picture)} ms ` +
              '(target at most 60 ms)');
  console.log(`open ?t=13&paused to its picture, no click: ${range(ours.held)} ms against ${range(anchor.ready)} ms ` +
              'to the button page\'s button (target at most 500 ms)');

  progress('seeks while paused');
  const seeks = [];
  const seeker = new Browser();
  try {
    const page = await seeker.open(`${server.url}?autoplay&kiosk&t=13&paused&clock=12:00:00.00`);
    await page.waitFor('vorlShow.paused', 15000, 'the hold at 13 s');
    for (const to of [0.5, 3, 8, 12, 18, 22, 27, 1, 15, 25]) {
      await page.evaluate(`(() => { const seek = document.getElementById('seek'); seek.value = '${to}';
                                    seek.dispatchEvent(new Event('change')); })()`);
      await page.waitFor(`vorlShow.paused && Math.abs(vorlShow.showTime() - ${to}) < 0.05`, 10000, `the picture at ${to} s`);
      seeks.push(await page.evaluate('vorlShow.times.commandPicture - vorlShow.times.command'));
    }
  } finally {
    await seeker.close();
  }
  console.log(`seek while paused, command to the new picture: ${range(seeks)} ms over ${seeks.length} targets ` +
              'from 0.5 to 27 s (target at most 250 ms)');

  progress('paused at 13 s in a fresh browser');
  const paused = await coreShare(`${server.url}?autoplay&kiosk&t=13&paused&clock=12:00:00.00`, async (page) => {
    await page.waitFor('vorlShow.paused', 15000, 'the hold at 13 s');
    await sleep(10000);
    return 10;
  });

  progress('the whole show in a fresh browser');
  const wholeShow = (url) => coreShare(`${url}?autoplay&kiosk&clock=12:00:00.00`, async (page) => {
    const start = Date.now();
    await page.waitFor("vorlShow.state === 'running'", 10000, 'the show');
    await page.waitFor("vorlShow.events.some((e) => e.text === 'www.vorl.example.org bbs@example.org')", 60000, 'the credits');
    await sleep(2500);
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' });
    await page.waitFor("vorlShow.state === 'ended'", 5000, 'the end');
    return (Date.now() - start) / 1000;
  });
  const show = await wholeShow(server.url);
  let other = null;
  if (otherFolder) {
    progress('the other build\'s whole show in a fresh browser');
    const otherServer = await servePage(otherFolder);
    try {
      other = await wholeShow(otherServer.url);
    } finally {
      otherServer.stop();
    }
  }
  progress('a clean empty page in a fresh browser, as long');
  const empty = await coreShare('about:blank', async () => {
    await sleep(show.seconds * 1000);
    return show.seconds;
  });
  const against = (what, share, target) =>
    console.log(`${what}: renderer + GPU ${(share * 100).toFixed(1)} % of a core against ${(empty.share * 100).toFixed(1)} % ` +
                `for a clean empty page: ${((share - empty.share) * 100).toFixed(1)} % above it (target at most ${target} %)`);
  against(`whole show at 960x720 (${show.seconds.toFixed(1)} s)`, show.share, 5);
  if (other) against(`the other build's whole show (${other.seconds.toFixed(1)} s)`, other.share, 5);
  against('paused (10 s; the page measured from its hold on)', paused.share, 2);
} finally {
  server.stop();
}
