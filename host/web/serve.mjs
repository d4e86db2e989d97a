// Serves the page's folder on 127.0.0.1 only, and says where in one line.
//   node serve.mjs FOLDER PORT     (port 0: any free one)
// Only requests that name a loopback host are answered, so that a page elsewhere cannot
// reach the folder through a name of its own that resolves here; each answer carries
// validators, so that a reload downloads only what changed.
import { createServer } from 'node:http';
import { constants, statSync } from 'node:fs';
import { open, realpath } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.gif': 'image/gif', '.wav': 'audio/wav', '.png': 'image/png', '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};
// A name with a content hash in it ("page.3f2a9c1b.js") never changes its bytes.
const kHashedName = /\.[0-9a-f]{8,}\.[a-z]+$/;
const kLongestUrl = 8192;
// A client has this long to send its request's headers, and the whole request.
const kHeaderTimeout = 5000;
const kRequestTimeout = 30000;
const kLoopbackHost = /^(?:127\.0\.0\.1|localhost|\[::1\])(?::[0-9]{1,5})?$/i;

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
    if (status.isFile()) return { handle, size: status.size, tags: validators(status) };
  } catch {
    // gone, or not ours to read: not found
  }
  await handle?.close().catch(() => {});
  return null;
}

// An ETag and Last-Modified that change whenever the file's bytes may have.
function validators(status) {
  return {
    ETag: `"${status.size.toString(16)}-${Math.trunc(status.mtimeMs).toString(16)}"`,
    'Last-Modified': new Date(status.mtimeMs).toUTCString(),
  };
}

// If-None-Match wins over If-Modified-Since, as HTTP has it.
function unchanged(request, tags) {
  const match = request.headers['if-none-match'];
  if (match !== undefined) return match.split(',').some((tag) => tag.trim().replace(/^W\//, '') === tags.ETag);
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return !Number.isNaN(since) && Math.trunc(Date.parse(tags['Last-Modified']) / 1000) <= Math.trunc(since / 1000);
}

async function answer(request, response) {
  response.setHeader('X-Content-Type-Options', 'nosniff');
  if (request.headers.host !== undefined && !kLoopbackHost.test(request.headers.host)) {
    response.writeHead(421, { 'Content-Type': 'text/plain' }).end('this server answers only to 127.0.0.1\n');
    return;
  }
  if (request.url.length > kLongestUrl) {
    response.writeHead(414, { 'Content-Type': 'text/plain', Connection: 'close' }).end('address too long\n');
    return;
  }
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
  const fresh = unchanged(request, opened.tags);
  response.writeHead(fresh ? 304 : 200, {
    'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
    ...(fresh ? {} : { 'Content-Length': opened.size }),
    'Cache-Control': kHashedName.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
    ...opened.tags,
  });
  if (fresh || request.method === 'HEAD' || opened.size === 0 || response.destroyed) {
    await opened.handle.close();
    response.end();
    return;
  }
  // The pipeline closes the file however the download ends, an aborted one too.
  pipeline(opened.handle.createReadStream({ end: opened.size - 1 }), response, () => {});
}

const server = createServer(
  { headersTimeout: kHeaderTimeout, requestTimeout: kRequestTimeout, connectionsCheckingInterval: 500 },
  (request, response) => {
    answer(request, response).catch(() => response.destroy());
  },
);
// Headers too large: a request line longer than the parser takes is a long address.
function refusal(error) {
  if (error.code === 'HPE_HEADER_OVERFLOW') {
    const line = error.rawPacket?.indexOf('\r\n') ?? -1;
    return line < 0 || line > kLongestUrl ? '414 URI Too Long' : '431 Request Header Fields Too Large';
  }
  return error.code === 'ERR_HTTP_REQUEST_TIMEOUT' ? '408 Request Timeout' : '400 Bad Request';
}
// Said when nothing of an answer went out yet, and the connection closed once it is sent.
server.on('clientError', (error, socket) => {
  if (!socket.writable || socket.bytesWritten) {
    socket.destroy();
    return;
  }
  const head = `HTTP/1.1 ${refusal(error)}\r\nConnection: close\r\nContent-Length: 0\r\n`;
  socket.end(`${head}X-Content-Type-Options: nosniff\r\n\r\n`, () => socket.destroy());
  setTimeout(() => socket.destroy(), kHeaderTimeout).unref();
});
server.on('error', (error) => fail(69, `cannot serve on 127.0.0.1:${port}: ${error.message}`));
server.listen(port, '127.0.0.1', () => {
  console.log(`Serving the show at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
});
