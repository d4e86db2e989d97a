// The crt look on the page in Debian's chromium: the picture at 1440x1080 is
// the native crt screenshot of the same moment at every pixel.
//   node --test page_look_test.mjs   with VORL_PAGE (the served folder) and VORL_BINARY (the native program)
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { Browser, servePage } from './browser.mjs';
import { decodePng } from './png.mjs';

const kPage = process.env.VORL_PAGE;
const kBinary = process.env.VORL_BINARY;
const kData = new URL('../../../data/', import.meta.url).pathname;

let server, browser, work;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'vorl-page-look-test-'));
  server = await servePage(kPage);
  browser = new Browser({ width: 1440, height: 1080, extraFlags: ['--autoplay-policy=no-user-gesture-required'] });
});

after(async () => {
  server.stop();
  await browser.close();
  rmSync(work, { recursive: true, force: true });
});

test('the page in the crt look is the native crt screenshot at every pixel', async () => {
  const timeline = join(work, 't.jsonl');
  spawnSync(kBinary, ['--headless', '--dir', kData, '--timeline', timeline]);
  const events = readFileSync(timeline, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  const hold = events.find((e) => e.event === 'wait' && e.seconds === 6);
  const shotAt = hold.t + 2;
  const shot = join(work, 'hold.png');
  execFileSync(kBinary, ['--headless', '--dir', kData, '--look', 'crt', '--screenshot-size', '1440x1080',
    '--screenshot', `${shotAt}=${shot}`]);
  const expected = decodePng(readFileSync(shot));

  // The look button, pressed as the show runs (in a kiosk the button is hidden, its handler the same).
  const page = await browser.open(`${server.url}?autoplay&kiosk&clock=12:00:00.00`);
  await page.waitFor("vorlShow.state === 'running'", 10000, 'the show to start');
  await page.evaluate("void document.getElementById('look').click()");
  assert.equal(await page.evaluate("document.getElementById('look').getAttribute('aria-pressed')"), 'true');
  await page.waitFor(`vorlShow.showTime() >= ${shotAt}`, 20000, 'the picture');
  const captured = decodePng(await page.screenshotPng());
  assert.ok((await page.evaluate('vorlShow.showTime()')) < hold.t + hold.elapsed - 0.5, 'captured inside the hold');
  assert.deepEqual([captured.width, captured.height], [1440, 1080]);
  let differing = 0;
  for (let i = 0; i < expected.rgb.length; ++i) differing += expected.rgb[i] !== captured.rgb[i];
  assert.equal(differing, 0, 'channel values that differ');
});
