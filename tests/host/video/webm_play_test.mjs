// The whole show as a .webm, read by ffprobe and played to its end in Debian's
// chromium (over the DevTools protocol) and firefox-esr (headless, whose
// screenshot waits on the load of an image the server holds until the video ends).
//   node --test webm_play_test.mjs   with VORL_BINARY (the native program)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { Browser } from '../web/browser.mjs';

const kBinary = process.env.VORL_BINARY;
const kData = new URL('../../../data/', import.meta.url).pathname;

let work, server, url, showEnd, ended, release;
const held = [];

// The page plays the video four times as fast, muted, and tells the server how it went.
const kPage = `<!DOCTYPE html><body>
  <video id="v" src="/show.webm" muted autoplay></video><img src="/late" alt="">
  <script>
    const v = document.getElementById('v');
    const tell = (what) => { window.outcome = what; fetch('/outcome?' + what); };
    v.defaultPlaybackRate = v.playbackRate = 4;
    v.addEventListener('ended', () => tell('ended=' + v.currentTime));
    v.addEventListener('error', () => tell('error=' + v.error.code));
  </script>`;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'vorl-webm-test-'));
  execFileSync(kBinary, ['--headless', '--dir', kData, '--video-size', '320x240', '--record-video',
                         join(work, 'show.webm'), '--timeline', join(work, 't.jsonl')], { stdio: 'ignore' });
  showEnd = Number(readFileSync(join(work, 't.jsonl'), 'utf8').match(/"t":([0-9.]+),"event":"end"/)[1]);
  release = () => held.splice(0).forEach((r) => r.end(''));
  server = createServer((request, response) => {
    const path = new URL(request.url, 'http://host/');
    if (path.pathname === '/late') return held.push(response.writeHead(200, { 'Content-Type': 'image/gif' }));
    if (path.pathname === '/outcome') return ended = path.search.slice(1), release(), response.end('');
    if (path.pathname === '/show.webm')
      return response.writeHead(200, { 'Content-Type': 'video/webm' }).end(readFileSync(join(work, 'show.webm')));
    response.writeHead(200, { 'Content-Type': 'text/html' }).end(kPage);
  });
  url = await new Promise((done) => server.listen(0, '127.0.0.1', () => done(`http://127.0.0.1:${server.address().port}/`)));
});

after(() => {
  server?.close();
  release?.();
  rmSync(work, { recursive: true, force: true });
});

test('ffprobe reads VP9 and Opus with the length of the show', () => {
  const probe = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type,codec_name:format=duration',
                                         '-of', 'json', join(work, 'show.webm')], { encoding: 'utf8' });
  const { streams, format } = JSON.parse(probe);
  const codec = (type) => streams.find((s) => s.codec_type === type)?.codec_name;
  assert.equal(codec('video'), 'vp9');
  assert.equal(codec('audio'), 'opus');
  assert.ok(Math.abs(Number(format.duration) - showEnd) < 0.05, `${format.duration} against ${showEnd}`);
});

function assertPlayedToTheEnd() {
  assert.match(ended ?? 'no outcome', /^ended=/);
  assert.ok(Math.abs(Number(ended.slice(6)) - showEnd) < 0.1, `${ended} against ${showEnd}`);
}

test('chromium plays it to its end', async () => {
  ended = undefined;
  const browser = new Browser();
  try {
    const page = await browser.open(url);
    await page.waitFor('window.outcome', 60000, 'the video to end');
  } finally {
    await browser.close();
  }
  assertPlayedToTheEnd();
});

test('firefox plays it to its end', async () => {
  ended = undefined;
  const profile = join(work, 'profile');
  mkdirSync(profile);
  writeFileSync(join(profile, 'user.js'), 'user_pref("media.autoplay.default", 0);\n');
  const firefox = spawn('firefox-esr', ['--headless', '--no-remote', '--profile', profile, '--screenshot',
                                        join(work, 'firefox.png'), url], { stdio: 'ignore' });
  await new Promise((done, fail) => {
    const timer = setTimeout(() => { firefox.kill('SIGKILL'); fail(new Error('Firefox took over 90 s')); }, 90000);
    firefox.on('exit', () => { clearTimeout(timer); done(); });
  });
  assertPlayedToTheEnd();
});
