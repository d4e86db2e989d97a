// The page in Debian's Firefox ESR, which has no driver: Firefox's own headless
// screenshot, taken at the load event of a frame around the page whose load the
// server holds back until the page has reached the moment to capture.
//   node --test page_firefox_test.mjs   with VORL_PAGE (the served folder) and VORL_BINARY (the native program)
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { after, before, test } from 'node:test';

import { decodePng, wrongCentres } from './png.mjs';

const kPage = process.env.VORL_PAGE;
const kBinary = process.env.VORL_BINARY;
const kData = new URL('../../../data/', import.meta.url).pathname;
const kTypes = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript', '.wasm': 'application/wasm' };

let work, server, release;

// The page's files, a frame around the page at /frame.html?at=SECONDS&from=SECONDS
// (held back until show time reaches `at` and the canvas has a picture on show
// from `from` or later, as the module tells it), and
// /late, which is answered once the frame has asked for /release.
function serve() {
  let held = [];
  release = () => { held.forEach((r) => r.end('')); held = []; };
  server = createServer((request, response) => {
    const url = new URL(request.url, 'http://host/');
    if (url.pathname === '/late') return held.push(response.writeHead(200, { 'Content-Type': 'image/gif' }));
    if (url.pathname === '/release') return release(), response.end('');
    if (url.pathname === '/frame.html') {
      const at = Number(url.searchParams.get('at')), from = Number(url.searchParams.get('from'));
      return response.writeHead(200, { 'Content-Type': 'text/html' }).end(`<!DOCTYPE html>
        <body style="margin:0">
        <iframe id="show" src="/?autoplay&kiosk&clock=12:00:00.00" width="960" height="720" style="border:0;display:block"></iframe>
        <img src="/late" alt="">
        <script>
          const look = setInterval(() => {
            const page = document.getElementById('show').contentWindow;
            const show = page.vorlShow;
            if (!show || show.state !== 'running' || show.showTime() < ${at} || !(show.pictureAt >= ${from})) return;
            clearInterval(look);
            page.document.getElementById('notice').textContent = '';
            fetch('/release');
          }, 20);
        </script>`);
    }
    const file = normalize(join(kPage, url.pathname === '/' ? 'index.html' : url.pathname));
    try {
      response.writeHead(200, { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream' }).end(readFileSync(file));
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(`http://127.0.0.1:${server.address().port}`)));
}

before(() => { work = mkdtempSync(join(tmpdir(), 'vorl-firefox-test-')); });
after(() => {
  server?.close();
  release?.();
  rmSync(work, { recursive: true, force: true });
});

// Firefox's screenshot of `url` at its load event, as RGB pixels.
function firefoxScreenshot(url) {
  const profile = join(work, 'profile');
  mkdirSync(profile);
  // Sound may start without a gesture, as in a kiosk.
  writeFileSync(join(profile, 'user.js'), 'user_pref("media.autoplay.default", 0);\nuser_pref("media.autoplay.block-webaudio", false);\n');
  const shot = join(work, 'firefox.png');
  const firefox = spawn('firefox-esr', ['--headless', '--no-remote', '--profile', profile, '--window-size', '960,720',
                                        '--screenshot', shot, url], { stdio: 'ignore' });
  return new Promise((done, fail) => {
    const timer = setTimeout(() => { firefox.kill('SIGKILL'); fail(new Error('Firefox took over 180 s')); }, 180000);
    firefox.on('exit', () => {
      clearTimeout(timer);
      try {
        done(decodePng(readFileSync(shot)));
      } catch (error) {
        fail(error);
      }
    });
  });
}

test("Firefox shows the picture's hold with the native screenshot's colours", async () => {
  const timeline = join(work, 'timeline.jsonl');
  spawnSync(kBinary, ['--headless', '--dir', kData, '--timeline', timeline]);
  const hold = readFileSync(timeline, 'utf8').trim().split('\n').map((l) => JSON.parse(l))
    .find((e) => e.event === 'wait' && e.seconds === 6);
  const shotAt = hold.t + 2;
  const native = join(work, 'hold.png');
  execFileSync(kBinary, ['--headless', '--dir', kData, '--screenshot', `${shotAt}=${native}`]);

  const url = await serve();
  // The hold begins once the picture is whole: its last rows are on show from the boundary after.
  const captured = await firefoxScreenshot(`${url}/frame.html?at=${shotAt}&from=${hold.t}`);
  const wrong = wrongCentres(decodePng(readFileSync(native)), captured, { left: 0, top: 0, width: 960, height: 720 });
  assert.deepEqual(wrong.slice(0, 5), [], `${wrong.length} source pixels differ`);
});
