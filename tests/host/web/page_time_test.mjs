// Time in the hand on the page, in Debian's chromium against the native program:
// a drag of the seek bar, reverse play by its button, a finger and its key, and
// the preview over the bar, each picture exactly the native one.
//   node --test page_time_test.mjs   with VORL_PAGE (the served folder) and VORL_BINARY (the native program)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Browser, servePage } from './browser.mjs';
import { decodePng, wrongCentres } from './png.mjs';

const kPage = process.env.VORL_PAGE;
const kBinary = process.env.VORL_BINARY;
const kData = new URL('../../../data/', import.meta.url).pathname;
const kClock = '12:00:00.00';
const kFrame = 1 / 59.9;  // the longest display frame of the show

let server, browser, work;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'vorl-page-time-test-'));
  server = await servePage(kPage);
  browser = new Browser({ width: 960, height: 720 });
});

after(async () => {
  server.stop();
  await browser.close();
  rmSync(work, { recursive: true, force: true });
});

// The native pictures at `moments` (show times, to the nanosecond), from one headless run.
function nativePictures(moments, extra = []) {
  const files = moments.map((_, i) => join(work, `native-${Math.random()}-${i}.png`));
  const shots = moments.flatMap((t, i) => ['--screenshot', `${t.toFixed(9)}=${files[i]}`]);
  execFileSync(kBinary, ['--headless', '--dir', kData, '--clock', kClock, ...extra, ...shots]);
  return files.map((file) => decodePng(readFileSync(file)));
}

const canvasPicture = async (page, id = 'screen') =>
  decodePng(Buffer.from((await page.evaluate(`document.getElementById('${id}').toDataURL()`)).split(',')[1], 'base64'));

function assertSamePicture(expected, canvas, what) {
  const wrong = wrongCentres(expected, canvas, { left: 0, top: 0, width: canvas.width, height: canvas.height });
  assert.deepEqual(wrong.slice(0, 5), [], `${what}: ${wrong.length} source pixels differ`);
}

// The module has taken every command and holds its picture.
const kSettled = 'vorlShow.paused && vorlShow.commands.length === 0';

async function openHeld(t, setup) {
  const page = await browser.open(`${server.url}?t=${t}&paused&clock=${kClock}`, { setup });
  await page.waitFor(`${kSettled} && vorlShow.marks !== null`, 60000, `the hold at ${t} s`);
  return page;
}

const mouse = (page, type, at) => page.send('Input.dispatchMouseEvent', { type, ...at, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });

describe('time in the hand on the page', { concurrency: true }, () => {
  test('a drag of the seek bar shows the native picture at each thumb position, silent, and lands where it is let go', async () => {
    const page = await openHeld(5);
    const bar = await page.evaluate('JSON.parse(JSON.stringify(document.getElementById("seek").getBoundingClientRect()))');
    const length = await page.evaluate('vorlShow.marks.length');
    const y = bar.top + bar.height / 2;
    const xAt = (t) => bar.left + (bar.width * t) / length;
    await mouse(page, 'mousePressed', { x: xAt(5), y });
    // Each step waits for its landing: the pictures shown while the thumb moves.
    const shown = [];
    for (let t = 5.5; t <= 20; t += 0.5) {
      await mouse(page, 'mouseMoved', { x: xAt(t), y });
      await page.waitFor(`${kSettled} && Math.abs(vorlShow.heldAt - Number(document.getElementById('seek').value)) < ${kFrame}`,
                         60000, `the picture under the thumb near ${t} s`);
      shown.push({ at: await page.evaluate('vorlShow.heldAt'), picture: await canvasPicture(page) });
    }
    const distinct = new Set(shown.map((s) => s.picture.rgb.toString('base64'))).size;
    assert.ok(distinct >= 10, `${distinct} distinct pictures at ${shown.map((s) => s.at.toFixed(2))}`);
    const natives = nativePictures(shown.map((s) => s.at));
    shown.forEach((s, i) => assertSamePicture(natives[i], s.picture, `the drag's picture at ${s.at} s`));
    assert.equal(await page.evaluate('vorlShow.paused'), true, 'the show stands while dragged');

    // Moves faster than the seeks: the module seeks the latest thumb position, not each.
    const seeks = await page.evaluate(`(() => { window.seeks = 0; const push = vorlShow.commands.push;
      vorlShow.commands.push = function (c) { if (c.startsWith('seek ')) ++seeks; return push.call(this, c); }; return true; })()`);
    assert.ok(seeks);
    const moves = [];
    for (let i = 0; i < 20; ++i) moves.push(mouse(page, 'mouseMoved', { x: xAt(20 - (i % 5) * 0.3 + i * 0.01), y }));
    await Promise.all(moves);
    await mouse(page, 'mouseReleased', { x: xAt(19.3), y });
    await page.waitFor(kSettled, 60000, 'the landing');
    const [held, value, given] = await page.evaluate("[vorlShow.heldAt, Number(document.getElementById('seek').value), window.seeks]");
    assert.ok(given < 20, `${given} seeks for 20 moves`);
    assert.ok(Math.abs(held - value) < kFrame, `landed at ${held} s for the thumb at ${value} s`);
    assertSamePicture(nativePictures([held])[0], await canvasPicture(page), 'the landing');
  });

  test('a drag while playing plays on from where it is let go', async () => {
    const page = await browser.open(`${server.url}?autoplay&t=13&clock=${kClock}`);
    await page.waitFor("vorlShow.state === 'running' && !vorlShow.paused && vorlShow.marks !== null", 60000, 'playing');
    const bar = await page.evaluate('JSON.parse(JSON.stringify(document.getElementById("seek").getBoundingClientRect()))');
    const length = await page.evaluate('vorlShow.marks.length');
    const at = (t) => ({ x: bar.left + (bar.width * t) / length, y: bar.top + bar.height / 2 });
    // Controls with the focus in them stay shown, however long the browser takes to get here.
    await page.evaluate("document.getElementById('seek').focus(), true");
    await mouse(page, 'mousePressed', at(3));
    await page.waitFor(`${kSettled} && vorlShow.showTime() < 4`, 60000, 'held while dragged');
    await mouse(page, 'mouseReleased', at(3));
    await page.waitFor('!vorlShow.paused && vorlShow.showTime() > 3.2', 60000, 'playing on');
  });

  // Held from 20 s until the module has gone back past 19.5 s, then let go.
  const kHolds = [
    ['its button', async (page) => {
      const at = await page.centreOf('reverse');
      return { press: () => mouse(page, 'mousePressed', at), release: () => mouse(page, 'mouseReleased', at) };
    }],
    ['a finger on its button', async (page) => {
      await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      const at = await page.centreOf('reverse');
      return {
        press: () => page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] }),
        release: () => page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
      };
    }],
    ['Alt+Backspace', async (page) => {
      const key = { key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8, modifiers: 1 };
      return {
        press: () => page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...key }),
        release: () => page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key }),
      };
    }],
  ];

  test('reverse play, held then let go, ends paused earlier on the native picture', async () => {
    await Promise.all(kHolds.map(async ([by, hold]) => {
      const page = await openHeld(20);
      const { press, release } = await hold(page);
      await press();
      await page.waitFor('vorlShow.heldAt < 19.5', 60000, `${by}: going back`);
      assert.equal(await page.evaluate("document.getElementById('reverse').getAttribute('aria-pressed')"), 'true', by);
      await release();
      await page.waitFor(`${kSettled} && document.getElementById('reverse').getAttribute('aria-pressed') === 'false'`,
                         60000, `${by}: let go`);
      const held = await page.evaluate('vorlShow.heldAt');
      assert.ok(held < 19.5, `${by}: held at ${held} s`);
      assertSamePicture(nativePictures([held])[0], await canvasPicture(page), `${by}: the picture at ${held} s`);
    }));
  });

  test('the preview over the seek bar is the native picture at its moment in each mode, the show undisturbed', async () => {
    // At two device pixels to the CSS pixel the preview is 320x240, a size the native screenshot takes.
    const page = await openHeld(13, (p) => p.send('Emulation.setDeviceMetricsOverride', {
      width: 960, height: 720, deviceScaleFactor: 2, mobile: false,
    }));
    const bar = await page.evaluate('JSON.parse(JSON.stringify(document.getElementById("seek").getBoundingClientRect()))');
    const length = await page.evaluate('vorlShow.marks.length');
    const before = await canvasPicture(page);
    const heldAt = await page.evaluate('vorlShow.heldAt');
    // The logo on the text screen, a title and the picture in 320x200, the credits in 640x480.
    for (const [t, scene] of [[0.8, 'logo'], [3.4, 'titles'], [13.5, 'picture'], [23.1, 'credits']]) {
      await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: bar.left + (bar.width * t) / length, y: bar.top + bar.height / 2 });
      await page.waitFor(`vorlShow.preview && Math.abs(vorlShow.preview.t - ${t}) < 0.05 && !document.getElementById('preview').hidden`,
                         60000, `the preview near ${t} s`);
      const shown = await page.evaluate('vorlShow.preview');
      assert.equal(shown.scene, scene);
      assert.match(await page.evaluate("document.getElementById('preview-text').textContent"), new RegExp(`^${scene}, ${shown.t.toFixed(2)} s$`));
      const [native] = nativePictures([shown.t], ['--screenshot-size', '320x240']);
      const preview = await canvasPicture(page, 'preview-picture');
      assert.deepEqual([preview.width, preview.height], [320, 240]);
      assert.ok(preview.rgb.equals(native.rgb), `the preview at ${shown.t} s is the native picture`);
    }
    assert.ok((await canvasPicture(page)).rgb.equals(before.rgb), 'the picture on show stays');
    assert.equal(await page.evaluate('vorlShow.heldAt'), heldAt, 'the show stays where it was held');
    await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: bar.left + bar.width / 2, y: bar.top - 200 });
    await page.waitFor("document.getElementById('preview').hidden", 60000, 'the preview gone with the pointer');
  });
});
