// The page server as a user and a hostile client meet it: its command line,
// paths that lead out of its folder, downloads cut short, files that come and go, its
// headers and validators, foreign host names, long addresses and slow clients.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, rmSync, symlinkSync, utimesSync, writeFileSync, unlinkSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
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

// The bytes a raw exchange gets back, once the server closes the connection.
function exchange(port, text) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => socket.write(text));
    let answer = '';
    socket.on('data', (chunk) => (answer += chunk));
    socket.on('close', () => resolve(answer));
    socket.on('error', reject);
  });
}

function getWith(port, path, headers) {
  return new Promise((resolve, reject) => {
    request({ host: '127.0.0.1', port, path, headers, agent: false }, (response) => {
      let body = '';
      response.on('data', (chunk) => (body += chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body }));
    })
      .on('error', reject)
      .end();
  });
}

async function servedFolder(t, files) {
  const root = mkdtempSync(join(tmpdir(), 'vorl-serve-'));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(root, name), bytes);
  const { server, port } = await startServer(root);
  t.after(() => {
    server.kill();
    rmSync(root, { recursive: true });
  });
  return { root, server, port };
}

test('every answer says nosniff and its type; a file the client holds is not sent again', async (t) => {
  const { root, port } = await servedFolder(t, {
    'index.html': '<p>show</p>\n',
    'vorl-page.0123abcd.wasm': 'module',
    'page.89abcdef.js': 'script',
    'worker.js': 'worker',
    'manifest.webmanifest': '{}',
    'icon-192.png': 'png',
    'favicon.ico': 'ico',
  });
  const types = [
    ['/', 'text/html; charset=utf-8', 'no-cache'],
    ['/vorl-page.0123abcd.wasm', 'application/wasm', 'public, max-age=31536000, immutable'],
    ['/page.89abcdef.js', 'text/javascript; charset=utf-8', 'public, max-age=31536000, immutable'],
    ['/worker.js', 'text/javascript; charset=utf-8', 'no-cache'],
    ['/manifest.webmanifest', 'application/manifest+json', 'no-cache'],
    ['/icon-192.png', 'image/png', 'no-cache'],
    ['/favicon.ico', 'image/x-icon', 'no-cache'],
  ];
  for (const [path, type, caching] of types) {
    const { status, headers } = await getWith(port, path, {});
    assert.equal(status, 200, path);
    assert.deepEqual([headers['content-type'], headers['cache-control']], [type, caching], path);
    assert.equal(headers['x-content-type-options'], 'nosniff', path);
  }
  for (const path of ['/missing', '/%zz']) assert.equal((await getWith(port, path, {})).headers['x-content-type-options'], 'nosniff');

  const first = await getWith(port, '/', {});
  assert.match(first.headers.etag, /^"[0-9a-f]+-[0-9a-f]+"$/);
  const revalidations = [
    [{ 'If-None-Match': first.headers.etag }, 304],
    [{ 'If-None-Match': `"other", W/${first.headers.etag}` }, 304],
    [{ 'If-None-Match': '"other"' }, 200],
    [{ 'If-Modified-Since': first.headers['last-modified'] }, 304],
    [{ 'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT' }, 200],
    [{ 'If-None-Match': '"other"', 'If-Modified-Since': first.headers['last-modified'] }, 200],
  ];
  for (const [headers, status] of revalidations) {
    const answer = await getWith(port, '/', headers);
    assert.equal(answer.status, status, JSON.stringify(headers));
    assert.equal(answer.body, status === 304 ? '' : '<p>show</p>\n');
  }
  writeFileSync(join(root, 'index.html'), '<p>a new show</p>\n');
  utimesSync(join(root, 'index.html'), new Date(), new Date(Date.now() + 5000));
  const changed = await getWith(port, '/', { 'If-None-Match': first.headers.etag });
  assert.deepEqual([changed.status, changed.body], [200, '<p>a new show</p>\n']);
});

test('only loopback names are answered, and long addresses and headers are refused by name', async (t) => {
  const { port } = await servedFolder(t, { 'index.html': 'show\n' });
  const hosts = [
    ['127.0.0.1', 200],
    [`127.0.0.1:${port}`, 200],
    [`localhost:${port}`, 200],
    ['LOCALHOST', 200],
    [`[::1]:${port}`, 200],
    ['evil.example', 421],
    [`evil.example:${port}`, 421],
    ['127.0.0.1.evil.example', 421],
    ['localhost.evil.example', 421],
    ['127.0.0.2', 421],
  ];
  for (const [host, status] of hosts) {
    const answer = await exchange(port, `GET / HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`);
    assert.match(answer, new RegExp(`^HTTP/1.1 ${status} `), host);
    assert.match(answer, /\r\nX-Content-Type-Options: nosniff\r\n/i, host);
  }
  const refusals = [
    [`GET /${'a'.repeat(70 << 10)} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`, 414],
    [`GET /${'a'.repeat(9 << 10)} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`, 414],
    [`GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ${'b'.repeat(20 << 10)}\r\n\r\n`, 431],
    ['NOT HTTP AT ALL\r\n\r\n', 400],
  ];
  for (const [text, status] of refusals)
    assert.match(await exchange(port, text), new RegExp(`^HTTP/1.1 ${status} `), text.slice(0, 40));
  assert.equal((await get(port, '/')).status, 200);
});

// Half say nothing, half stop in the middle of their headers: the server lets every one go
// within its header timeout (5 s, checked every 0.5 s) and serves others meanwhile.
test('3000 slow clients are let go within the header timeout', async (t) => {
  const { server, port } = await servedFolder(t, { 'index.html': 'show\n' });
  await get(port, '/');
  await settle();
  const before = descriptors(server.pid);
  const clients = [];
  for (let batch = 0; batch < 30; ++batch) {
    const opened = [];
    for (let i = 0; i < 100; ++i) {
      opened.push(
        new Promise((resolve, reject) => {
          const socket = connect(port, '127.0.0.1', () => {
            if (i % 2) socket.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ');
            socket.resume();
            const since = Date.now();
            resolve({ socket, released: new Promise((done) => socket.on('close', () => done(Date.now() - since))) });
          });
          socket.on('error', reject);
        }),
      );
    }
    clients.push(...(await Promise.all(opened)));
  }
  assert.equal((await get(port, '/')).status, 200, 'served while the slow ones wait');
  const held = await Promise.all(clients.map((client) => client.released));
  assert.ok(Math.max(...held) < 5000 + 500 + 4000, `the last was let go after ${Math.max(...held)} ms`);
  let after = descriptors(server.pid);
  for (let tries = 0; tries < 100 && after > before; ++tries) {
    await settle();
    after = descriptors(server.pid);
  }
  assert.equal(after, before);
});
