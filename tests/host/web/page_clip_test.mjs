// "Save clip" on the page in Debian's chromium: the downloaded GIF is the native
// --record-video clip of the same part, byte for byte, and the show on the page
// is at the same moment afterwards, held as it was.
//   node --test page_clip_test.mjs   with VORL_PAGE (the served folder) and VORL_BINARY (the native program)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Browser, servePage } from './browser.mjs';

const kPage = process.env.VORL_PAGE;
const kBinary = process.env.VORL_BINARY;
const kData = new URL('../../../data/', import.meta.url).pathname;
const kClock = '12:00:00.00';

let server, browser, work, downloads;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'vorl-page-clip-test-'));
  downloads = join(work, 'downloads');
  server = await servePage(kPage);
  browser = new Browser({ width: 960, height: 720 });
  // Each download is saved under its own id, so that pages saving at once keep theirs apart.
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
});

after(async () => {
  server.stop();
  await browser.close();
  rmSync(work, { recursive: true, force: true });
});

// The next download of `page`, once complete: the name the page gave it and its bytes.
function nextDownload(page) {
  return new Promise((done) => {
    let guid = null, name = null;
    const listener = (m) => {
      if (m.method === 'Browser.downloadWillBegin' && m.params.frameId === page.targetId)
        ({ guid, suggestedFilename: name } = m.params);
      if (m.method === 'Browser.downloadProgress' && guid && m.params.guid === guid && m.params.state === 'completed') {
        // Not while the browser's listeners are being called: the next would miss this message.
        queueMicrotask(() => browser.listeners.splice(browser.listeners.indexOf(listener), 1));
        done({ name, bytes: readFileSync(join(downloads, guid)) });
      }
    };
    browser.listeners.push(listener);
  });
}

function nativeClip(args) {
  const file = join(work, `native-${Math.random()}.gif`);
  execFileSync(kBinary, ['--headless', '--dir', kData, '--clock', kClock, ...args, '--record-video', file]);
  return readFileSync(file);
}

// The moment held on the page and its picture, to compare after the clip.
async function heldMoment(page) {
  const [at, scene, canvas] = await page.evaluate("[vorlShow.heldAt, vorlShow.scene, document.getElementById('screen').toDataURL()]");
  return { at, scene, picture: createHash('sha256').update(canvas).digest('hex') };
}

// Once the clip is saved (or cancelled) the show on the page is back, held.
async function heldAgain(page, clipState) {
  await page.waitFor(`vorlShow.clip.state === '${clipState}' && vorlShow.paused`, 120000, `the clip ${clipState}, held`);
  return heldMoment(page);
}

const click = (page, id) => page.evaluate(`void document.getElementById('${id}').click()`);

describe('Save clip', { concurrency: true, timeout: 240000 }, () => {
  // The picture's scene, not the melt's: the melt takes the page a while, beside the wall-clock tests.
  test('the scene on show is the native clip of the scene, and the show stays where it stood', async () => {
    const page = await browser.open(`${server.url}?t=picture&paused&clock=${kClock}`);
    await page.waitFor("vorlShow.paused && vorlShow.scene === 'picture'", 60000, 'the picture, held');
    const before = await heldMoment(page);
    const download = nextDownload(page);
    await click(page, 'clip');
    const { name, bytes } = await download;
    assert.equal(name, 'vorl-intro-picture.gif');
    assert.ok(bytes.equals(nativeClip(['--start-at', 'picture', '--stop-at', 'melt'])), 'the native clip, byte for byte');
    assert.deepEqual(await heldAgain(page, 'saved'), before);
    assert.ok((await page.evaluate('vorlShow.clip.progress.length')) > 0, 'progress was shown');
  });

  test('a part marked in and out is the native clip from the one moment to the other', async () => {
    const page = await browser.open(`${server.url}?t=12&paused&clock=${kClock}`);
    await page.waitFor('vorlShow.paused', 60000, 'the titles, held');
    const from = (Math.ceil((await page.evaluate('vorlShow.heldAt')) * 100) / 100).toFixed(2);
    await click(page, 'mark');
    await click(page, 'forward');
    await page.waitFor('vorlShow.paused && vorlShow.heldAt > 16', 60000, '5 s on, held');
    const to = (Math.ceil((await page.evaluate('vorlShow.heldAt')) * 100) / 100).toFixed(2);
    await click(page, 'mark');
    assert.equal(await page.evaluate("document.getElementById('clip').getAttribute('aria-label')"),
                 `Save a GIF clip from ${from} s to ${to} s`);
    const before = await heldMoment(page);
    const download = nextDownload(page);
    await click(page, 'clip');
    const { name, bytes } = await download;
    assert.equal(name, `vorl-intro-${from}-${to}.gif`);
    assert.ok(bytes.equals(nativeClip(['--start-at', from, '--stop-at', to])), 'the native clip, byte for byte');
    assert.deepEqual(await heldAgain(page, 'saved'), before);
  });

  test('a key given on the page is in the clip and its recipe: Esc ends the melt and the show', async () => {
    const page = await browser.open(`${server.url}?t=17&paused&clock=${kClock}`);
    await page.waitFor("vorlShow.paused && vorlShow.scene === 'melt'", 60000, 'the melt, held');
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
    const download = nextDownload(page);
    await click(page, 'clip');
    const { name, bytes } = await download;
    assert.equal(name, 'vorl-intro-melt.gif');
    const recipe = bytes.toString('latin1').match(/VORL_RECIPE=([^\n]*)\n/)[1].split(' ');
    assert.deepEqual(recipe.map((word) => word.replace(/^--key=\d+\.\d{9}=Esc$/, '--key=T=Esc')),
                     [`--clock=${kClock}`, '--key=T=Esc', '--video-size=640x400', '--start-at=melt']);
    const file = join(work, 'native-esc.gif');
    execFileSync(kBinary, ['--headless', '--dir', kData, ...recipe, '--record-video', file]);
    assert.ok(bytes.equals(readFileSync(file)), 'the native clip of the recipe, byte for byte');
  });

  test('a clip cancelled while it is made saves nothing and leaves the show where it stood', async () => {
    const page = await browser.open(`${server.url}?t=melt&paused&clock=${kClock}`);
    await page.waitFor("vorlShow.paused && vorlShow.scene === 'melt'", 60000, 'the melt, held');
    const before = await heldMoment(page);
    await click(page, 'clip');
    await page.waitFor('vorlShow.clip.progress.length > 0', 60000, 'the clip under way');
    assert.equal(await page.evaluate("document.getElementById('clip').textContent"), 'Cancel clip');
    await click(page, 'clip');
    assert.deepEqual(await heldAgain(page, 'cancelled'), before);
    assert.equal(await page.evaluate("document.getElementById('clip').textContent"), 'Save clip');
  });
});
