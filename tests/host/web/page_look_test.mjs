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

  // The hold, by a link to its moment; then the look button (in a kiosk the button is hidden, its
  // handler the same), which redraws the held picture.
  const page = await browser.open(`${server.url}?kiosk&t=${shotAt}&paused&clock=12:00:00.00`);
  await page.waitFor('vorlShow.paused && vorlShow.drawn > 0', 60000, 'the held picture');
  const drawn = await page.evaluate('vorlShow.drawn');
  await page.evaluate("void document.getElementById('look').click()");
  assert.equal(await page.evaluate("document.getElementById('look').getAttribute('aria-pressed')"), 'true');
  await page.waitFor(`vorlShow.drawn > ${drawn}`, 60000, 'the picture in the crt look');
  const captured = decodePng(await page.screenshotPng());
  assert.deepEqual([captured.width, captured.height], [1440, 1080]);
  let differing = 0;
  for (let i = 0; i < expected.rgb.length; ++i) differing += expected.rgb[i] !== captured.rgb[i];
  assert.equal(differing, 0, 'channel values that differ');
});
