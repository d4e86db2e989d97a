// The page server as a user and a hostile client meet it: its command line,
// paths that lead out of its folder, downloads cut short, files that come and go.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, rmSync, symlinkSync, writeFileSync, unlinkSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const kServer = new URL('../../../host/web/serve.mjs', import.meta.url).pathname;

function folderWithFiles() {
  const root = mkdtempSync(join(tmpdir(), 'vorl-serve-'));
  const served = join(root, 'page');
  mkdirSync(served);
  writeFileSync(join(served, 'index.html'), '<p>show</p>\n');
  writeFileSync(join(served, 'big.wasm'), Buffer.alloc(2 << 20, 7));
  writeFileSync(join(root, 'secret.txt'), 'secret\n');
  symlinkSync(join(root, 'secret.txt'), join(served, 'out.txt'));
  symlinkSync(root, join(served, 'up'));
  symlinkSync(join(served, 'index.html'), join(served, 'in.html'));
  return { root, served };
}

async function startServer(folder) {
  const server = spawn(process.execPath, [kServer, folder, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    server.stdout.on('data', (text) => {
      const found = /127\.0\.0\.1:(\d+)\//.exec(String(text));
      if (found) resolve(Number(found[1]));
    });
    server.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  return { server, port };
}

function get(port, path) {
  return new Promise((resolve, reject) => {
    request({ host: '127.0.0.1', port, path, agent: false }, (response) => {
      let body = '';
      response.on('data', (chunk) => (body += chunk));
      response.on('end', () => resolve({ status: response.statusCode, body }));
      response.on('error', reject);
    })
      .on('error', reject)
      .end();
  });
}

// Takes the first bytes of the answer and hangs up.
function abortedGet(port, path) {
  return new Promise((resolve) => {
    const asked = request({ host: '127.0.0.1', port, path, agent: false }, (response) => {
      response.once('data', () => {
        asked.destroy();
        resolve();
      });
    });
    asked.on('error', resolve);
    asked.end();
  });
}

const descriptors = (pid) => readdirSync(`/proc/${pid}/fd`).length;
const settle = () => new Promise((resolve) => setTimeout(resolve, 50));

test('a bad command line is one line and status 64', () => {
  const cases = [
    [[], 'usage: node serve.mjs FOLDER PORT'],
    [['.'], 'usage: node serve.mjs FOLDER PORT'],
    [['.', ''], "not ''"],
    [['.', '0x50'], "not '0x50'"],
    [['.', '1e3'], "not '1e3'"],
    [['.', ' 80'], "not ' 80'"],
    [['.', '+80'], "not '+80'"],
    [['.', '-1'], "not '-1'"],
    [['.', '65536'], "not '65536'"],
    [['/no/such/folder', '0'], "'/no/such/folder' is not a folder"],
  ];
  for (const [args, says] of cases) {
    const run = spawnSync(process.execPath, [kServer, ...args], { encoding: 'utf8' });
    assert.equal(run.status, 64, args.join(' '));
    assert.match(run.stderr, /^serve: [^\n]*\n$/, args.join(' '));
    assert.ok(run.stderr.includes(says), run.stderr);
  }
});

test('only what lies in the folder is served, wherever a link leads', async (t) => {
  const { root, served } = folderWithFiles();
  const { server, port } = await startServer(served);
  t.after(() => {
    server.kill();
    rmSync(root, { recursive: true });
  });
  const cases = [
    ['/', 200],
    ['/in.html', 200],
    ['/out.txt', 404],
    ['/up/secret.txt', 404],
    ['/../secret.txt', 404],
    ['/%2e%2e/secret.txt', 404],
    ['/up/page/index.html', 200],
    ['/missing', 404],
  ];
  for (const [path, status] of cases) assert.equal((await get(port, path)).status, status, path);
});

test('downloads cut short leave no descriptor open', async (t) => {
  const { root, served } = folderWithFiles();
  const { server, port } = await startServer(served);
  t.after(() => {
    server.kill();
    rmSync(root, { recursive: true });
  });
  await get(port, '/');
  await settle();
  const before = descriptors(server.pid);
  for (let i = 0; i < 300; ++i) await abortedGet(port, '/big.wasm');
  let after = descriptors(server.pid);
  for (let tries = 0; tries < 100 && after > before; ++tries) {
    await settle();
    after = descriptors(server.pid);
  }
  assert.equal(after, before);
  assert.equal((await get(port, '/')).status, 200);
});

test('a file deleted and made again while it is asked for never stops the server', async (t) => {
  const { root, served } = folderWithFiles();
  const { server, port } = await startServer(served);
  t.after(() => {
    server.kill();
    rmSync(root, { recursive: true });
  });
  const file = join(served, 'racing.gif');
  let racing = true;
  const churn = (async () => {
    while (racing) {
      writeFileSync(file, Buffer.alloc(64 << 10, 1));
      await new Promise((resolve) => setImmediate(resolve));
      unlinkSync(file);
    }
  })();
  const answers = [];
  for (let i = 0; i < 300; ++i) answers.push(get(port, '/racing.gif').then((r) => r.status, () => 'cut'));
  const statuses = new Set(await Promise.all(answers));
  racing = false;
  await churn;
  for (const status of statuses) assert.ok([200, 404, 'cut'].includes(status), String(status));
  assert.equal(server.exitCode, null, 'the server still runs');
  assert.equal((await get(port, '/')).status, 200);
});
