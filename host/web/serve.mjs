// Serves the page's folder on 127.0.0.1 only, and says where in one line.
//   node serve.mjs FOLDER PORT     (port 0: any free one)
import { createServer } from 'node:http';
import { constants, statSync } from 'node:fs';
import { open, realpath } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.gif': 'image/gif', '.wav': 'audio/wav',
};

function fail(status, line) {
  console.error(`serve: ${line}`);
  process.exit(status);
}

const [folderArgument, portArgument, ...rest] = process.argv.slice(2);
if (portArgument === undefined || rest.length > 0) fail(64, 'usage: node serve.mjs FOLDER PORT (port 0: any free one)');
// As run-web takes it: plain digits, nothing else.
if (!/^[0-9]{1,5}$/.test(portArgument) || Number(portArgument) > 65535)
  fail(64, `the port wants a port number from 0 to 65535, not '${portArgument}'`);
const port = Number(portArgument);
let folder;
try {
  folder = statSync(folderArgument).isDirectory() ? await realpath(resolve(folderArgument)) : null;
} catch {
  folder = null;
}
if (!folder) fail(64, `'${folderArgument}' is not a folder`);

const inFolder = (file) => file === folder || file.startsWith(folder + sep);

// The file a request names, where every link in its path leads, or null when
// that is outside the folder or nothing.
async function fileFor(url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://host/').pathname);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  const named = normalize(join(folder, path.endsWith('/') ? path + 'index.html' : path));
  if (!inFolder(named)) return null;
  try {
    const file = await realpath(named);
    return inFolder(file) ? file : null;
  } catch {
    return null;
  }
}

// Opened once and read through that descriptor: a file that goes or changes
// between the look and the read is that one file or nothing, never a crash.
async function openRegular(file) {
  let handle;
  try {
    handle = await open(file, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
    const status = await handle.stat();
    if (status.isFile()) return { handle, size: status.size };
  } catch {
    // gone, or not ours to read: not found
  }
  await handle?.close().catch(() => {});
  return null;
}

async function answer(request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const file = await fileFor(request.url);
  const opened = file && (await openRegular(file));
  if (!opened) {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  response.writeHead(200, {
    'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
    'Content-Length': opened.size,
    'Cache-Control': 'no-cache',
  });
  if (request.method === 'HEAD' || opened.size === 0 || response.destroyed) {
    await opened.handle.close();
    response.end();
    return;
  }
  // The pipeline closes the file however the download ends, an aborted one too.
  pipeline(opened.handle.createReadStream({ end: opened.size - 1 }), response, () => {});
}

const server = createServer((request, response) => {
  answer(request, response).catch(() => response.destroy());
});
server.on('clientError', (_error, socket) => socket.destroy());
server.on('error', (error) => fail(69, `cannot serve on 127.0.0.1:${port}: ${error.message}`));
server.listen(port, '127.0.0.1', () => {
  console.log(`Serving the show at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
});
