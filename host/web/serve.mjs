// Serves the page's folder on 127.0.0.1 only, and says where in one line.
//   node serve.mjs FOLDER PORT     (port 0: any free one)
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.gif': 'image/gif', '.wav': 'audio/wav',
};

const [folderArgument, portArgument] = process.argv.slice(2);
const folder = resolve(folderArgument);
const port = Number(portArgument);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`serve: the port must be a whole number from 0 to 65535, not '${portArgument}'`);
  process.exit(64);
}

function fileFor(url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://host/').pathname);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  const file = normalize(join(folder, path.endsWith('/') ? path + 'index.html' : path));
  if (file !== folder && !file.startsWith(folder + sep)) return null;
  try {
    return statSync(file).isFile() ? file : null;
  } catch {
    return null;
  }
}

const server = createServer((request, response) => {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const file = fileFor(request.url);
  if (!file) {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  response.writeHead(200, {
    'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
  });
  if (request.method === 'HEAD') response.end();
  else createReadStream(file).pipe(response);
});
server.on('error', (error) => {
  console.error(`serve: cannot serve on 127.0.0.1:${port}: ${error.message}`);
  process.exit(69);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`Serving the show at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
});
