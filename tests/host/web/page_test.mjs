// The page in Debian's chromium against the native headless run: the picture's
// pixels exactly, the end of the show, refused addresses and dropped files.
//   node --test page_test.mjs   with VORL_PAGE (the served folder) and VORL_BINARY (the native program)
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Browser, servePage } from './browser.mjs';
import { decodePng, wrongCentres } from './png.mjs';

const kPage = process.env.VORL_PAGE;
const kBinary = process.env.VORL_BINARY;
const kData = new URL('../../../data/', import.meta.url).pathname;
const kAudioLatency = 0.06;  // the page's, from a sample's show time to its scheduling

let server, browser, work;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'vorl-page-test-'));
  server = await servePage(kPage);
  browser = new Browser({ width: 960, height: 720, extraFlags: ['--autoplay-policy=no-user-gesture-required'] });
});

after(async () => {
  server.stop();
  await browser.close();
  rmSync(work, { recursive: true, force: true });
});

// A native headless run on `dir`: its status, standard error and timeline.
function nativeRun(dir, args = []) {
  const timeline = join(work, `t-${Math.random()}.jsonl`);
  const run = spawnSync(kBinary, ['--headless', '--dir', dir, '--timeline', timeline, ...args], { encoding: 'utf8' });
  const events = readFileSync(timeline, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  return { status: run.status, stderr: run.stderr, events };
}

async function press(page, key) {
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
}
const kEnter = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' };
const kF8 = { key: 'F8', code: 'F8', windowsVirtualKeyCode: 119 };
const kEsc = { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 };
const kAltEnter = { ...kEnter, modifiers: 1 };

// The tests take real time, the longest the whole show: they run side by side in tabs of their own.
describe('the page', { concurrency: true }, () => {
  test('the picture on the page is the native screenshot, and the page reports the end', async () => {
    const hold = nativeRun(kData).events.find((e) => e.event === 'wait' && e.seconds === 6);
    const shotAt = hold.t + 2;
    const shot = join(work, 'hold.png');
    execFileSync(kBinary, ['--headless', '--dir', kData, '--screenshot', `${shotAt}=${shot}`]);
    const expected = decodePng(readFileSync(shot));

    const page = await browser.open(`${server.url}?autoplay&kiosk&paused&t=${shotAt}&clock=12:00:00.00`);
    await page.waitFor('vorlShow.paused', 60000, 'the picture');
    const captured = decodePng(await page.screenshotPng());

    const box = await page.evaluate('JSON.parse(JSON.stringify(document.getElementById("screen").getBoundingClientRect()))');
    assert.deepEqual([box.width, box.height], [960, 720], 'the canvas fills the kiosk viewport at 4:3');
    const wrong = wrongCentres(expected, captured, box);
    assert.deepEqual(wrong.slice(0, 5), [], `${wrong.length} source pixels differ`);

    await press(page, { key: 'p', code: 'KeyP', windowsVirtualKeyCode: 80, modifiers: 1 });
    await page.waitFor("vorlShow.events.some((e) => e.text === 'www.vorl.example.org bbs@example.org')", 60000, 'the credits');
    const deadline = Date.now() + 60000;
    while ((await page.evaluate('vorlShow.state')) !== 'ended' && Date.now() < deadline) {
      await press(page, kEnter);
      await new Promise((done) => setTimeout(done, 300));
    }
    assert.deepEqual(await page.evaluate('[vorlShow.state, vorlShow.status, vorlShow.events.at(-1)]'), [
      'ended', 0, { t: (await page.evaluate('vorlShow.events.at(-1).t')), event: 'end', reason: 'normal', status: 0 },
    ]);
    assert.equal(await page.evaluate('document.getElementById("again").hidden'), true, 'no controls in a kiosk');
  });

  // The canvas holds the display's own pixels and the browser scales them to the
  // picture's place, by other factors in each mode.
  test('in every display mode the picture on the screen is the native screenshot at every pixel centre', async () => {
    await Promise.all([['text', 1], ['320x200', 13], ['640x480', 26]].map(async ([mode, t]) => {
      const page = await browser.open(`${server.url}?kiosk&paused&t=${t}&clock=12:00:00.00`);
      await page.waitFor('vorlShow.paused', 60000, `the hold at ${t} s`);
      const held = await page.evaluate('vorlShow.showTime()');
      const shot = join(work, `mode-${t}.png`);
      execFileSync(kBinary, ['--headless', '--dir', kData, '--clock', '12:00:00.00', '--screenshot', `${held.toFixed(9)}=${shot}`]);
      const expected = decodePng(readFileSync(shot));
      const canvas = await page.evaluate("(({ width, height }) => [width, height])(document.getElementById('screen'))");
      assert.deepEqual(canvas, [expected.width, expected.height], `${mode}: the canvas holds the display's pixels`);
      const box = await page.evaluate('JSON.parse(JSON.stringify(document.getElementById("screen").getBoundingClientRect()))');
      const wrong = wrongCentres(expected, decodePng(await page.screenshotPng()), box);
      assert.deepEqual(wrong.slice(0, 5), [], `${mode}: ${wrong.length} source pixels differ`);
      await browser.send('Target.closeTarget', { targetId: page.targetId });
    }));
  });

  test('an address with a value out of range shows one line and does not start', async () => {
    const cases = [
      ['?clock=25:00:00.00', "clock= wants HH:MM:SS or HH:MM:SS.cc from 00:00:00 to 23:59:59.99, not '25:00:00.00'"],
      ['?speed=0', "speed=: '0' is not a factor from 0.1 to 1000 or max"],
      ['?speed=fast', "speed=: 'fast' is not a factor from 0.1 to 1000 or max"],
    ];
    await Promise.all(
      cases.map(async ([query, line]) => {
        const page = await browser.open(`${server.url}${query}&autoplay`);
        await page.waitFor("vorlShow.state !== 'loading'", 60000);
        assert.deepEqual(await page.evaluate("[vorlShow.state, document.getElementById('notice').textContent]"), [
          'refused', line,
        ]);
        assert.equal(await page.evaluate("document.getElementById('start').hidden"), true);
      }),
    );
  });

  test('in a kiosk a refused address or moment shows its line over the picture', async () => {
    const cases = [
      ['?kiosk&speed=fast', /^speed=: 'fast' is not a factor from 0\.1 to 1000 or max$/],
      ['?kiosk&autoplay&t=99', /^t= 99\.00 s is past the end of the show, at 28\.\d\d s$/],
      ['?kiosk&autoplay&t=nowhere', /^t= names no scene: 'nowhere' \(the scenes: logo, titles, sound, picture, melt, credits, final-key\)$/],
    ];
    await Promise.all(
      cases.map(async ([query, line]) => {
        const page = await browser.open(`${server.url}${query}`);
        await page.waitFor("vorlShow.state === 'refused' || vorlShow.state === 'ended'", 60000, query);
        const [text, onTop, inside] = await page.evaluate(`(() => {
          const notice = document.getElementById('notice'), box = notice.getBoundingClientRect();
          const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
          return [notice.textContent, top === notice, box.bottom <= innerHeight && box.width > 0];
        })()`);
        assert.match(text, line, query);
        assert.deepEqual([onTop, inside], [true, true], `${query}: over the picture`);
      }),
    );
  });

  // An uncompressed WAV file.
  function wave(channels, rate, bits, data) {
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + data.length, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(channels, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE((rate * channels * bits) / 8, 28);
    header.writeUInt16LE((channels * bits) / 8, 32);
    header.writeUInt16LE(bits, 34);
    header.write('data', 36);
    header.writeUInt32LE(data.length, 40);
    return Buffer.concat([header, data]);
  }

  // Drops `files` ({ name, bytes }) on the page as a visitor would.
  function drop(page, files) {
    const list = files.map(({ name, bytes }) => ({ name, data: Buffer.from(bytes).toString('base64') }));
    return page.evaluate(`(() => {
      const transfer = new DataTransfer();
      for (const { name, data } of ${JSON.stringify(list)})
        transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    })()`);
  }

  test("a bad dropped file gives the program's own message, left on the text screen, and plays again", async () => {
    const ours = { picture: readFileSync(join(kData, 'kr-z12.gif')), sound: readFileSync(join(kData, 'rumble.wav')) };
    const cases = [
      { what: 'a later kind of GIF', files: [{ name: 'mine.gif', bytes: Buffer.concat([Buffer.from('GIF89a'), ours.picture.subarray(6)]) }] },
      { what: 'a damaged picture', files: [{ name: 'mine.gif', bytes: Buffer.concat([ours.picture.subarray(0, 12), Buffer.from([7]), ours.picture.subarray(13)]) }] },
      { what: 'a text file', files: [{ name: 'notes.txt', bytes: Buffer.from('not a picture\n') }] },
      { what: 'a 16-bit sound', files: [{ name: 'deep.wav', bytes: wave(1, 11025, 16, Buffer.alloc(2000, 0x40)) }] },
    ];
    await Promise.all(
      cases.map(async ({ what, files }) => {
        const dir = mkdtempSync(join(work, 'dos-'));
        writeFileSync(join(dir, 'kr-z12.gif'), ours.picture);
        writeFileSync(join(dir, 'rumble.wav'), ours.sound);
        for (const { name, bytes } of files) writeFileSync(join(dir, /\.wav$/.test(name) ? 'rumble.wav' : 'kr-z12.gif'), bytes);
        const native = nativeRun(dir);
        const message = native.events.find((e) => e.event === 'message');
        assert.ok(message, `${what}: the native program refuses it`);

        const page = await browser.open(server.url);
        await page.waitFor("vorlShow.state === 'ready'", 60000, `${what}: the start button`);
        await drop(page, files);
        await page.waitFor("vorlShow.state === 'ended'", 60000, `${what}: the end`);
        assert.deepEqual(await page.evaluate('[vorlShow.status, vorlShow.message]'), [native.status, message.text], what);
        assert.equal(await page.evaluate("document.getElementById('notice').textContent"), message.text, what);
        // The message stays on the text screen at its top left, the rest of it clear.
        const box = await page.evaluate('JSON.parse(JSON.stringify(document.getElementById("screen").getBoundingClientRect()))');
        const shot = decodePng(await page.screenshotPng());
        const lit = (top, bottom) => {
          for (let y = Math.ceil(top); y < Math.floor(bottom); ++y)
            for (let x = Math.ceil(box.left); x < Math.floor(box.right); ++x)
              if (shot.rgb.subarray((y * shot.width + x) * 3, (y * shot.width + x) * 3 + 3).some((v) => v > 0)) return true;
          return false;
        };
        // The first text row ends where the scaler's blend into the row below ends.
        const firstRowEnd = box.top + box.height / 25 + 1;
        // Above the button and its focus ring.
        const button = (await page.evaluate('document.getElementById("again").getBoundingClientRect().top')) - 8;
        assert.deepEqual([lit(box.top, firstRowEnd), lit(firstRowEnd, button)], [true, false], `${what}: the screen`);

        await page.evaluate("document.getElementById('again').click()");
        await page.waitFor("vorlShow.state === 'ended' && vorlShow.events.length > 0", 60000, `${what}: the end again`);
        assert.deepEqual(await page.evaluate('[vorlShow.status, vorlShow.message]'), [native.status, message.text], `${what} again`);
      }),
    );
  });

  test('a dropped sound plays in the show as it does natively', async () => {
    const ramp = Buffer.from(Array.from({ length: 20000 }, (_, i) => (i * 7) & 0xff));
    const sound = wave(1, 16000, 8, ramp);
    const dir = mkdtempSync(join(work, 'dos-'));
    writeFileSync(join(dir, 'kr-z12.gif'), readFileSync(join(kData, 'kr-z12.gif')));
    writeFileSync(join(dir, 'rumble.wav'), sound);
    const blocks = (events) => events.filter((e) => e.event === 'block').map(({ n, length }) => ({ n, length }));
    const native = blocks(nativeRun(dir).events);
    assert.ok(native.length > 1);

    const page = await browser.open(server.url);
    await page.waitFor("vorlShow.state === 'ready'", 60000);
    await drop(page, [{ name: 'mine.wav', bytes: sound }]);
    await page.waitFor("vorlShow.events.some((e) => e.event === 'block') && vorlShow.events.at(-1).event !== 'block'", 60000, 'the sound');
    assert.deepEqual(blocks(await page.evaluate('vorlShow.events')), native);
  });

  test("the card's sound is scheduled at its show time, unbroken, with the card's samples", async () => {
    const recording = join(work, 'a.wav'), trace = join(work, 'p.txt');
    const firstBlock = nativeRun(kData, ['--record-audio', recording, '--trace-ports', trace]).events.find((e) => e.event === 'block');
    const played = readFileSync(recording).subarray(44);
    // The first block starts with the DSP's single-cycle command; middle-level samples are silence.
    const blockCommand = readFileSync(trace, 'utf8').split('\n').find((line) => / out 022C 14$/.test(line));

    // Every buffer the page starts, with its show time by the page's mapping of show time on the audio clock.
    const page = await browser.open(`${server.url}?autoplay&kiosk&clock=12:00:00.00`, {
      beforeLoad: `window.scheduled = [];
        const start = AudioBufferSourceNode.prototype.start;
        AudioBufferSourceNode.prototype.start = function (when = 0, offset = 0) {
          const intended = when - offset;  // a late run starts now, that far into it
          scheduled.push({ at: intended - vorlShow.audioAtShowZero - ${kAudioLatency}, intended, offset, duration: this.buffer.duration,
                           rate: this.buffer.sampleRate, channels: this.buffer.numberOfChannels,
                           samples: Array.from(this.buffer.getChannelData(0), (v) => Math.round(v * 128 + 128)) });
          return start.call(this, when, offset);
        };`,
    });
    await page.waitFor(`scheduled.length > 1 && vorlShow.events.some((e) => e.t > ${Number(blockCommand.split(' ')[0]) + 1.5})`,
                       60000, 'the sound');
    const buffers = await page.evaluate('scheduled');
    // A machine slower than the show hands its sound in fewer, longer runs.
    assert.ok(buffers.length > 1 && buffers.every((b) => b.channels === 1 && b.rate === buffers[0].rate));
    // Each run, in time or started late part of the way in, holds the card's samples for its show time.
    // A page held back before the sound (by more than its lag) starts it later in show time, by as much as its block.
    const pageBlock = (await page.evaluate('vorlShow.events')).find((e) => e.event === 'block');
    const commandAt = Number(blockCommand.split(' ')[0]) + pageBlock.t - firstBlock.t;
    // A busy machine drops the runs it is too late for; those it plays are in time.
    const placed = buffers
      .map((b) => ({ ...b, position: played.indexOf(Buffer.from(b.samples)) }))
      .filter((b) => b.position >= 0 && b.position < firstBlock.length && b.samples.some((v) => v !== 0x80));
    assert.ok(placed.length > 0, 'no run of the first block was played');
    for (const b of placed) {
      const due = commandAt + (b.position + 1) / b.rate;
      assert.ok(Math.abs(b.at - due) < 0.03, `the run of sample ${b.position} at ${b.at}, the card's at ${due}`);
      const apart = (b.intended - placed[0].intended) * b.rate - (b.position - placed[0].position);
      assert.ok(Math.abs(apart) < 0.5, `the run of sample ${b.position} is ${apart} samples off the first`);
    }
  });

  test('without Web Audio the show goes on silent, with one notice', async () => {
    const page = await browser.open(`${server.url}?autoplay`, {
      beforeLoad: 'delete window.AudioContext; delete window.webkitAudioContext;',
    });
    await page.waitFor("vorlShow.state === 'running'", 60000, 'the show');
    assert.ok((await page.evaluate('vorlShow.notices')).includes('No Web Audio here: the show goes on without sound.'));
  });

  test('F8 saves the picture at its native size, Alt+Enter goes fullscreen with Esc kept for the show', async () => {
    const shot = join(work, 'logo.png');
    const downloads = mkdtempSync(join(work, 'downloads-'));
    await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
    const saved = new Promise((done) =>
      browser.listeners.push((m) => m.method === 'Browser.downloadProgress' && m.params.state === 'completed' && done()));

    const page = await browser.open(`${server.url}?autoplay&t=0.5&paused&clock=12:00:00.00`, {
      beforeLoad: "window.locked = []; navigator.keyboard.lock = (keys) => { locked.push(keys); return Promise.resolve(); };",
    });
    await page.waitFor('vorlShow.paused', 60000, 'the logo');
    const held = await page.evaluate('vorlShow.showTime()');
    execFileSync(kBinary, ['--headless', '--dir', kData, '--clock', '12:00:00.00', '--screenshot', `${held.toFixed(9)}=${shot}`]);
    await press(page, kF8);
    await saved;
    const [file] = readdirSync(downloads);
    assert.match(file, /^vorl-intro-.*\.png$/);
    const got = decodePng(readFileSync(join(downloads, file)));
    const expected = decodePng(readFileSync(shot));
    assert.deepEqual([got.width, got.height], [expected.width, expected.height]);
    assert.ok(got.rgb.equals(expected.rgb), 'the saved picture is the native screenshot');

    await press(page, kAltEnter);
    await page.waitFor('document.fullscreenElement !== null', 60000, 'fullscreen');
    assert.deepEqual(await page.evaluate('window.locked'), [['Escape']], 'Esc kept for the show in fullscreen');
    await press(page, kAltEnter);
    await page.waitFor('document.fullscreenElement === null', 60000, 'the window again');
  });

  test('Esc in the melt ends the show', async () => {
    // Held in the melt, so that the key reaches it however slowly the machine runs.
    const page = await browser.open(`${server.url}?kiosk&t=17&paused&clock=12:00:00.00`);
    await page.waitFor("vorlShow.paused && vorlShow.scene === 'melt'", 60000, 'the melt');
    await press(page, kEsc);
    await press(page, { key: 'p', code: 'KeyP', windowsVirtualKeyCode: 80, modifiers: 1 });
    await page.waitFor("vorlShow.state === 'ended'", 60000, 'the end');
    assert.deepEqual(await page.evaluate('[vorlShow.status, vorlShow.events.at(-1).reason]'), [0, 'escape']);
  });

  test('the link from the last screen names its time of day and opens on its moment', async () => {
    const page = await browser.open(`${server.url}?t=final-key&paused`);
    await page.waitFor("vorlShow.paused && vorlShow.scene === 'final key'", 60000, 'the last screen');
    await page.evaluate(`(() => { navigator.clipboard.writeText = (text) => { window.copied = text; return Promise.resolve(); };
      document.getElementById('link').click(); })()`);
    await page.waitFor('!!window.copied', 60000, 'the link');
    const link = new URL(await page.evaluate('window.copied'));
    assert.match(link.searchParams.get('clock'), /^\d\d:\d\d:\d\d\.\d\d$/);
    const again = await browser.open(link.href);
    await again.waitFor("vorlShow.paused || vorlShow.state === 'refused'", 60000, 'the linked moment');
    assert.deepEqual(await again.evaluate('[vorlShow.state === "refused", vorlShow.scene, vorlShow.showTime()]'),
                     [false, 'final key', await page.evaluate('vorlShow.showTime()')], 'the frame on show, by its link');

    // At the headless run's time of day the page's show ends where the native one does.
    const fixed = await browser.open(`${server.url}?t=final-key&paused&clock=12:00:00.00`);
    await fixed.waitFor('vorlShow.paused && !!vorlShow.marks', 60000, 'the marks');
    const end = nativeRun(kData).events.find((e) => e.event === 'end').t;
    assert.ok(Math.abs((await fixed.evaluate('vorlShow.marks.length')) - end) < 0.001, `the end, native ${end}`);
  });

  test('a dropped file over 64 MB shows one line and the show does not start', async () => {
    const page = await browser.open(server.url);
    await page.waitFor("vorlShow.state === 'ready'", 60000);
    await page.evaluate(`(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(64 * 1024 * 1024 + 1)], 'huge.gif'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    })()`);
    await page.evaluate("document.getElementById('start').click()");
    assert.deepEqual(await page.evaluate("[vorlShow.state, document.getElementById('notice').textContent]"), [
      'ready', 'huge.gif is over 64 MB: the show does not start.',
    ]);
  });

  const touch = async (page) => page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });

  test('on a touch screen a tap ends the last screen, and the Esc button ends the melt', async () => {
    const [last, melt] = await Promise.all([
      browser.open(`${server.url}?autoplay&t=credits&clock=12:00:00.00`, { setup: touch }),
      browser.open(`${server.url}?t=17&paused&clock=12:00:00.00`, { setup: touch }),
    ]);
    await last.waitFor("vorlShow.state === 'running'", 60000, 'the show');

    await melt.waitFor("vorlShow.paused && vorlShow.scene === 'melt'", 60000, 'the melt');
    assert.equal(await melt.evaluate("document.getElementById('escape').hidden"), false, 'the Esc button in the melt');
    const esc = await melt.centreOf('escape');
    await melt.tap(esc.x, esc.y);
    const play = await melt.centreOf('play');
    await melt.tap(play.x, play.y);
    await melt.waitFor("vorlShow.state === 'ended'", 60000, 'the end by the Esc button');
    assert.deepEqual(await melt.evaluate('[vorlShow.status, vorlShow.events.at(-1).reason]'), [0, 'escape']);

    await last.waitFor("vorlShow.events.some((e) => e.text === 'www.vorl.example.org bbs@example.org')", 60000, 'the credits');
    const screen = await last.centreOf('screen');
    const deadline = Date.now() + 60000;
    while ((await last.evaluate('vorlShow.state')) !== 'ended' && Date.now() < deadline) {
      await last.tap(screen.x, screen.y);
      await new Promise((done) => setTimeout(done, 300));
    }
    assert.deepEqual(await last.evaluate('[vorlShow.status, vorlShow.events.at(-1).reason]'), [0, 'normal']);
    assert.equal(await last.evaluate("document.getElementById('escape').hidden"), true, 'no Esc button after the melt');
  });

  test('the typed lines reach a live region, and the page rests while the picture holds', async () => {
    const events = nativeRun(kData).events;
    const hold = events.find((e) => e.event === 'wait' && e.seconds === 6);
    const lines = events.filter((e) => e.event === 'caption').map((e) => e.text.trim());
    const page = await browser.open(`${server.url}?autoplay&kiosk&clock=12:00:00.00`, {
      beforeLoad: `window.frames = 0;
        const ask = window.requestAnimationFrame;
        window.requestAnimationFrame = (f) => { ++frames; return ask.call(window, f); };`,
    });
    await page.waitFor('vorlShow.lines.length > 0', 60000, 'the first title');
    assert.equal(await page.evaluate('vorlShow.lines[0]'), 'PRESENTS');
    assert.equal(await page.evaluate("document.getElementById('captions').getAttribute('aria-live')"), 'polite');

    // Into the picture's hold, after its colours have come up: its first picture, then nothing until the melt.
    const still = await browser.open(`${server.url}?autoplay&kiosk&t=${hold.t + 2}&clock=12:00:00.00`, {
      beforeLoad: `window.frames = 0;
        const ask = window.requestAnimationFrame;
        window.requestAnimationFrame = (f) => { ++frames; return ask.call(window, f); };`,
    });
    await still.waitFor("vorlShow.scenes.some((s) => s.name === 'melt')", 60000, 'the melt');
    const scenes = await still.evaluate('vorlShow.scenes');
    assert.deepEqual(scenes.slice(0, 2).map((s) => s.name), ['picture', 'melt']);
    assert.ok(scenes[1].drawn <= 2, `${scenes[1].drawn} pictures drawn in the hold`);
    assert.equal(await still.evaluate('window.frames'), 0, 'no animation frame');

    await page.waitFor("vorlShow.lines.includes('www.vorl.example.org bbs@example.org')",
                       60000, 'the contact line over the second credit');
    // Each line once, in the show's order, once it stands whole: never before its last letter.
    const told = await page.evaluate('vorlShow.lines');
    assert.deepEqual(told, lines.slice(0, told.length));
  });

  test('with reduced motion the page waits on its start button, which the keyboard works', async () => {
    const page = await browser.open(`${server.url}?autoplay`, {
      setup: (p) => p.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] }),
    });
    await page.waitFor("vorlShow.state !== 'loading'", 60000);
    assert.deepEqual(await page.evaluate("[vorlShow.state, document.getElementById('start').hidden, document.activeElement.id]"),
                     ['ready', false, 'start']);
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
    await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
    assert.deepEqual(await page.evaluate("[document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]"),
                     ['seek', 'solid'], 'the focus moves on to the controls, visibly');
    await page.evaluate("document.getElementById('start').focus()");
    await press(page, kEnter);
    await page.waitFor("vorlShow.state === 'running'", 60000, 'the show by the keyboard');
  });

  test('without a Fullscreen API the picture fills the viewport', async () => {
    const page = await browser.open(`${server.url}?autoplay`, {
      beforeLoad: `delete Element.prototype.requestFullscreen; delete Element.prototype.webkitRequestFullscreen;
        Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });`,
    });
    await page.waitFor("vorlShow.state === 'running'", 60000, 'the show');
    await page.evaluate("document.getElementById('fullscreen').click()");
    const box = (id) => page.evaluate(`JSON.parse(JSON.stringify(document.getElementById('${id}').getBoundingClientRect()))`);
    await page.waitFor("document.body.classList.contains('filling')", 60000, 'the picture filling');
    const [stage, screen] = [await box('stage'), await box('screen')];
    assert.deepEqual([stage.width, stage.height, screen.width, screen.height], [960, 720, 960, 720]);
    assert.equal(await page.evaluate("document.getElementById('unfill').hidden"), false, 'a way back');
    assert.equal(await page.evaluate("getComputedStyle(document.getElementById('controls')).display"), 'none');
    await page.evaluate("document.getElementById('unfill').click()");
    await page.waitFor("getComputedStyle(document.getElementById('controls')).display !== 'none'", 60000, 'the page again');
  });

  // The canvas's own pixels against the native screenshot at `at`: the page holds
  // at the display frame boundary whose picture is on show then, the last at or before it.
  async function assertNativePicture(page, at, what) {
    const held = await page.evaluate('vorlShow.showTime()');
    assert.ok(held <= at && at - held < 1 / 59.9, `${what}: held at ${held} s, the boundary on show at ${at} s`);
    const shot = join(work, `native-${Math.random()}.png`);
    execFileSync(kBinary, ['--headless', '--dir', kData, '--clock', '12:00:00.00', '--screenshot', `${at.toFixed(9)}=${shot}`]);
    const url = await page.evaluate("document.getElementById('screen').toDataURL()");
    const canvas = decodePng(Buffer.from(url.split(',')[1], 'base64'));
    const wrong = wrongCentres(decodePng(readFileSync(shot)), canvas, { left: 0, top: 0, width: canvas.width, height: canvas.height });
    assert.deepEqual(wrong.slice(0, 5), [], `${what}: ${wrong.length} source pixels differ`);
  }

  test('a link to a moment opens on its picture, held, with no click', async () => {
    await Promise.all([13, 18].map(async (t) => {
      const page = await browser.open(`${server.url}?t=${t}&paused&clock=12:00:00.00`);
      await page.waitFor('vorlShow.paused', 60000, `the hold at ${t} s`);
      assert.deepEqual(await page.evaluate("[vorlShow.times.start !== null, document.getElementById('start').hidden]"),
                       [true, true], `${t} s: no start button`);
      await assertNativePicture(page, t, `?t=${t}&paused`);
    }));
  });

  test('a link without paused holds its picture under the start button, which plays on from there', async () => {
    const page = await browser.open(`${server.url}?t=13&clock=12:00:00.00`);
    await page.waitFor('vorlShow.paused', 60000, 'the hold at 13 s');
    assert.equal(await page.evaluate("document.getElementById('start').hidden"), false);
    await assertNativePicture(page, 13, '?t=13');
    const start = await page.centreOf('start');
    await page.tap(start.x, start.y);
    await page.waitFor('!vorlShow.paused && vorlShow.showTime() > 13.2', 60000, 'playing on');
  });

  test('a seek by the seek bar from inside the picture\'s decode lands on the native picture', async () => {
    const page = await browser.open(`${server.url}?autoplay&t=10.21&paused&clock=12:00:00.00`);
    await page.waitFor('vorlShow.paused && vorlShow.marks !== null', 60000, 'the hold at 10.21 s');
    await page.evaluate(`(() => { const seek = document.getElementById('seek'); seek.value = '18';
                                  seek.dispatchEvent(new Event('change')); })()`);
    await page.waitFor('vorlShow.paused && vorlShow.showTime() > 17.9', 60000, 'the hold at 18 s');
    await assertNativePicture(page, 18, 'the seek to 18 s');
  });

  // A phone, by its viewport and a finger.
  const phone = (width, height) => async (page) => {
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: true });
    await touch(page);
  };
  const kTimeButtons = { play: 'play-pause', stepBack: 'frame-back', step: 'frame-step', back: 'back', forward: 'forward',
                         previous: 'previous-scene', next: 'next-scene', restart: 'restart' };

  test('on a phone the picture fills the viewport at 4:3, the controls one row over it, each reached by a tap', async () => {
    await Promise.all([[390, 844, 'width'], [844, 390, 'height']].map(async ([width, height, side]) => {
      const page = await browser.open(`${server.url}?t=13&paused&clock=12:00:00.00`, { setup: phone(width, height) });
      await page.waitFor('vorlShow.paused', 60000, `${width}x${height}: the hold`);
      const layout = await page.evaluate(`(() => {
        const box = (e) => JSON.parse(JSON.stringify(e.getBoundingClientRect()));
        const buttons = [...document.querySelectorAll('#row button')].filter((b) => b.offsetParent !== null).map(box);
        return { screen: box(document.getElementById('screen')), tops: [...new Set(buttons.map((b) => Math.round(b.top)))],
                 keys: getComputedStyle(document.getElementById('keys')).display };
      })()`);
      const viewport = side === 'width' ? width : height;
      assert.ok(layout.screen[side] >= 0.9 * viewport, `${width}x${height}: the picture's ${side} ${layout.screen[side]}`);
      assert.ok(Math.abs(layout.screen.width / layout.screen.height - 4 / 3) < 0.01, `${width}x${height}: at 4:3`);
      assert.equal(layout.tops.length, 1, `${width}x${height}: the buttons in one row`);
      assert.equal(layout.keys, 'none', `${width}x${height}: no keys list without a keyboard`);
      // Each time control, tapped at its centre, is the control there and gives its command.
      const given = await page.evaluate(`(() => { window.given = []; const give = vorlShow.commands.push;
        vorlShow.commands.push = function (c) { given.push(c); return 0; }; return true; })()`);
      assert.ok(given);
      for (const id of Object.keys(kTimeButtons)) {
        const at = await page.centreOf(id);
        assert.ok(at.x < width && at.y < height, `${width}x${height}: ${id} inside the viewport`);
        assert.equal(await page.evaluate(`document.elementFromPoint(${at.x}, ${at.y}).id`), id, `${width}x${height}: ${id} on top`);
        await page.tap(at.x, at.y);
      }
      await page.waitFor(`window.given.length === ${Object.keys(kTimeButtons).length}`, 60000, `${width}x${height}: the taps`);
      assert.deepEqual(await page.evaluate('window.given'), Object.values(kTimeButtons));
    }));
  });

  test('faded, the controls leave no band, and in a kiosk a tap on a paused picture plays on', async () => {
    const page = await browser.open(`${server.url}?autoplay&t=13&clock=12:00:00.00`, { setup: phone(390, 844) });
    await page.waitFor("vorlShow.state === 'running' && !vorlShow.paused", 60000, 'the show');
    const screen = await page.evaluate('JSON.stringify(document.getElementById("screen").getBoundingClientRect())');
    await page.waitFor("document.body.classList.contains('idle')", 60000, 'the controls faded');
    assert.equal(await page.evaluate('JSON.stringify(document.getElementById("screen").getBoundingClientRect())'), screen,
                 'the picture stays where it was');
    assert.equal(await page.evaluate("getComputedStyle(document.getElementById('controls')).position"), 'absolute');

    const kiosk = await browser.open(`${server.url}?kiosk&t=13&paused&clock=12:00:00.00`, { setup: phone(390, 844) });
    await kiosk.waitFor('vorlShow.paused', 60000, 'the hold');
    const centre = await kiosk.centreOf('screen');
    await kiosk.tap(centre.x, centre.y);
    await kiosk.waitFor('!vorlShow.paused', 60000, 'playing on');
  });

  test('the time keys and the seek bar move between scenes, and keys during a replay break nothing', async () => {
    const page = await browser.open(`${server.url}?autoplay&t=13&paused&clock=12:00:00.00`);
    await page.waitFor('vorlShow.paused', 60000, 'the hold at 13 s');
    const melt = await page.evaluate("vorlShow.marks.scenes.find((s) => s.name === 'melt').at");
    await press(page, { key: 'PageDown', code: 'PageDown', windowsVirtualKeyCode: 34, modifiers: 1 });
    await page.waitFor(`vorlShow.paused && Math.abs(vorlShow.showTime() - ${melt}) < 0.02`, 60000, 'the melt, held');
    assert.match(await page.evaluate("document.getElementById('time').textContent"), new RegExp(`^paused, .*${melt.toFixed(1)} s$`));

    await page.evaluate(`(() => { const seek = document.getElementById('seek'); seek.value = '2';
                                  seek.dispatchEvent(new Event('change')); })()`);
    await page.waitFor('vorlShow.paused && Math.abs(vorlShow.showTime() - 2) < 0.02', 60000, 'the titles at 2 s, held');

    // Play, then restart with keys pressed at once, while the show replays to its start.
    const told = await page.evaluate('vorlShow.lines.length');
    await press(page, { key: 'p', code: 'KeyP', windowsVirtualKeyCode: 80, modifiers: 1 });
    await page.waitFor('!vorlShow.paused', 60000, 'playing');
    await page.evaluate(`(() => {
      const key = (init) => window.dispatchEvent(new KeyboardEvent('keydown', init));
      key({ key: 'r', code: 'KeyR', altKey: true });
      for (const k of ['Enter', 'a', 'Escape', ' ']) key({ key: k, code: k });
    })()`);
    await page.waitFor("vorlShow.state === 'running' && !vorlShow.paused && vorlShow.showTime() > 1.6", 60000, 'the show again');
    await page.waitFor(`vorlShow.lines.slice(${told}).includes('PRESENTS')`, 60000, 'the first title again');
  });
});

