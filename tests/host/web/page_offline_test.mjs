// The built page as a host serves it and a visitor keeps it, in Debian's chromium: no
// console error on load, a manifest whose icons are what it says, the show played
// offline after one visit, and the README's embedding snippet working in an iframe.
//   node --test page_offline_test.mjs   with VORL_PAGE (the built folder)
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { Browser, servePage } from './browser.mjs';

const kPage = process.env.VORL_PAGE;
const kReadme = new URL('../../../README.md', import.meta.url).pathname;

let browser;
before(() => {
  browser = new Browser({ extraFlags: ['--autoplay-policy=no-user-gesture-required'] });
});
after(() => browser.close());

// Console errors, uncaught exceptions and failed loads of the page with `sessionId`.
function errorsOf(page) {
  const errors = [];
  browser.listeners.push(({ method, params, sessionId }) => {
    if (sessionId !== page.sessionId) return;
    if (method === 'Log.entryAdded' && params.entry.level === 'error') errors.push(`${params.entry.text} ${params.entry.url ?? ''}`.trim());
    if (method === 'Runtime.exceptionThrown') errors.push(params.exceptionDetails.exception?.description);
    if (method === 'Runtime.consoleAPICalled' && params.type === 'error') errors.push(JSON.stringify(params.args));
  });
  return errors;
}

async function openWatched(url) {
  let errors;
  const page = await browser.open(url, {
    setup: async (opened) => {
      errors = errorsOf(opened);
      await opened.send('Log.enable');
    },
  });
  return { page, errors };
}

const kWorkerKeeps = `navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null)`;
const kPlays = "vorlShow.state === 'running' && vorlShow.events.some((e) => e.event === 'mode')";

test('the page loads without a console error, with a manifest whose icons are what it says', async (t) => {
  const server = await servePage(kPage);
  t.after(() => server.stop());
  const { page, errors } = await openWatched(`${server.url}?autoplay&kiosk`);
  await page.waitFor(kPlays, 15000, 'the show to play');
  await page.waitFor(kWorkerKeeps, 10000, 'the service worker to keep the page');
  assert.deepEqual(errors, []);

  const manifest = await page.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const data = JSON.parse(manifest.data);
  assert.equal(data.name, 'VORL intro');
  assert.ok(data.icons.length >= 2);
  for (const icon of data.icons) {
    const bytes = Buffer.from(await (await fetch(new URL(icon.src, manifest.url))).arrayBuffer());
    const [width, height] = [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
    assert.equal(`${width}x${height}`, icon.sizes, icon.src);
  }
  const head = await page.evaluate(`[...document.head.querySelectorAll('meta[property^="og:"], meta[name=description]')]
    .map((m) => m.getAttribute('property') ?? m.name)`);
  for (const tag of ['description', 'og:title', 'og:description', 'og:image']) assert.ok(head.includes(tag), tag);
  const preview = await fetch(new URL(await page.evaluate(`document.querySelector('meta[property="og:image"]').content`), server.url));
  assert.equal(preview.headers.get('content-type'), 'image/png');
});

test('after one visit the page plays the show offline, its server gone', async () => {
  const server = await servePage(kPage);
  const { page, errors } = await openWatched(`${server.url}?autoplay&kiosk`);
  await page.waitFor(kWorkerKeeps, 15000, 'the service worker to keep the page');
  server.stop();
  await page.send('Network.enable');
  await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page.send('Page.reload', { ignoreCache: false });
  // The server is gone: what plays comes from the worker's copies, whatever the browser says of its network.
  await page.waitFor(kPlays, 15000, 'the show to play offline');
  assert.deepEqual(errors, []);
});

// The README's snippet, with the address of the served folder, on a page of the same site.
test("the README's iframe snippet plays the show embedded, fullscreen allowed", async (t) => {
  const readme = readFileSync(kReadme, 'utf8');
  const snippet = readme.slice(readme.indexOf('\n## Hosting')).match(/```html\n(<iframe[^]*?)```/)[1];
  assert.match(snippet, /allow="[^"]*fullscreen/);
  const site = mkdtempSync(join(tmpdir(), 'vorl-embed-'));
  cpSync(kPage, join(site, 'vorl'), { recursive: true });
  writeFileSync(join(site, 'index.html'), `<!DOCTYPE html><title>A site</title><link rel="icon" href="data:,">\n${snippet.replace(/src="[^"]*"/, 'src="vorl/?autoplay"')}`);
  const server = await servePage(site);
  t.after(() => {
    server.stop();
    rmSync(site, { recursive: true, force: true });
  });
  const { page, errors } = await openWatched(server.url);
  const inside = "document.querySelector('iframe').contentWindow";
  await page.waitFor(`${inside}.vorlShow && ${inside}.eval(${JSON.stringify(kPlays)})`, 15000, 'the embedded show to play');
  assert.equal(await page.evaluate(`${inside}.document.fullscreenEnabled`), true);
  assert.deepEqual(errors, []);
});
