// Debian's chromium, headless, driven over the DevTools protocol on a pipe, and
// the page's folder served from 127.0.0.1: what the page tests and benchmarks share.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const kServe = resolve(fileURLToPath(import.meta.url), '../../../../host/web/serve.mjs');

// Serves `folder` on a free port; resolves to { url, stop }.
export function servePage(folder) {
  const server = spawn(process.execPath, [kServe, folder, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done, fail) => {
    server.on('exit', (code) => fail(new Error(`the page server ended with ${code}`)));
    server.stdout.setEncoding('utf8');
    server.stdout.once('data', (line) => {
      const url = line.match(/http:\/\/127\.0\.0\.1:\d+\//)[0];
      done({ url, stop: () => server.kill() });
    });
  });
}

export class Browser {
  // `extraFlags` are added to the usual headless flags.
  constructor({ width = 960, height = 720, extraFlags = [] } = {}) {
    Object.assign(this, { width, height });
    this.profile = mkdtempSync(join(tmpdir(), 'vorl-chromium-'));
    const flags = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${this.profile}`,
      '--remote-debugging-pipe', `--window-size=${width},${height}`, '--force-color-profile=srgb',
      '--hide-scrollbars', '--mute-audio', ...extraFlags,
    ];
    if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
    // In a group of its own, so that closing it ends its helpers too, which would
    // otherwise go on writing into the profile as it is removed.
    this.process = spawn('chromium', [...flags, 'about:blank'], { detached: true, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.killGroup = () => { try { process.kill(-this.process.pid, 'SIGKILL'); } catch {} };
    process.once('exit', this.killGroup);
    this.process.stderr.resume();
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.exited = new Promise((done) => this.process.on('exit', done));
    let buffered = '';
    this.process.stdio[4].setEncoding('utf8');
    this.process.stdio[4].on('data', (chunk) => {
      buffered += chunk;
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        this.dispatch(JSON.parse(buffered.slice(0, end)));
        buffered = buffered.slice(end + 1);
      }
    });
  }

  dispatch(message) {
    if (message.id === undefined) {
      for (const listener of this.listeners) listener(message);
      return;
    }
    const call = this.pending.get(message.id);
    this.pending.delete(message.id);
    if (message.error) call.fail(new Error(`${call.method}: ${message.error.message}`));
    else call.done(message.result);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.process.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((done, fail) => this.pending.set(id, { method, done, fail }));
  }

  // A new window at `url`, with `beforeLoad` run in it before the page's own scripts and `setup`
  // called with the page before it loads; resolves to a Page.
  async open(url, { beforeLoad, setup } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', newWindow: true });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.send('Emulation.setDeviceMetricsOverride', {
      width: this.width, height: this.height, deviceScaleFactor: 1, mobile: false,
    });
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    if (beforeLoad) await page.send('Page.addScriptToEvaluateOnNewDocument', { source: beforeLoad });
    if (setup) await setup(page);
    await page.send('Page.navigate', { url });
    return page;
  }

  async close() {
    const timeout = (ms) => new Promise((done) => setTimeout(done, ms));
    this.send('Browser.close').catch(() => {});
    await Promise.race([this.exited, timeout(5000)]);
    this.killGroup();
    process.off('exit', this.killGroup);
    await this.exited;
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

export class Page {
  constructor(browser, sessionId, targetId) {
    Object.assign(this, { browser, sessionId, targetId });
  }
  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression, returnByValue: true, awaitPromise: true,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description}`);
    return result.value;
  }

  // Polls `expression` until it is truthy (a page still loading may not have its names yet); its value.
  async waitFor(expression, timeoutMs, what = expression) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(`(() => { try { return ${expression}; } catch { return false; } })()`);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await new Promise((done) => setTimeout(done, 50));
    }
  }

  // A finger's tap at (x, y) in CSS pixels; the page must have touch emulation on.
  async tap(x, y) {
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // The centre of the element with `id`, in CSS pixels.
  centreOf(id) {
    return this.evaluate(`(() => {
      const box = document.getElementById('${id}').getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    })()`);
  }

  async screenshotPng() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }
}
