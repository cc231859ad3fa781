// Serves a folder on 127.0.0.1: `node serve.mjs [--build-step] FOLDER [PORT]`, the port from
// $PORT or 8000. Until stopped (Ctrl-C, or SIGTERM), which ends it with status 0 and one line.
// As the serve workflow's build step (--build-step) a taken port too ends it with status 0, so
// that the build tool adds no lines of its own to the one that says why.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
};

// Starts serving root; resolves to the listening server.
export function serve(root, port = 0) {
  const base = resolve(root);
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
      let file = resolve(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) {
        throw new Error('outside the folder');
      }
      if ((await stat(file)).isDirectory()) {
        file = join(file, 'index.html');
      }
      const body = await readFile(file);
      res.writeHead(200, {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found\n');
    }
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const buildStep = args[0] === '--build-step';
  const [root, port = process.env.PORT || '8000'] = buildStep ? args.slice(1) : args;
  if (!root) {
    console.error('usage: node serve.mjs [--build-step] FOLDER [PORT]');
    process.exit(2);
  }
  if (!/^\d+$/.test(port) || Number(port) > 65535) {
    console.error(`invalid port '${port}': give a number from 0 to 65535`);
    process.exit(2);
  }
  let server;
  try {
    server = await serve(root, Number(port));
  } catch (e) {
    // One line a person can act on, not a stack trace.
    console.error(e.code === 'EADDRINUSE'
      ? `port ${port} is taken: set PORT to another`
      : `cannot serve on port ${port}: ${e.message}`);
    process.exit(buildStep ? 0 : 1);
  }
  // Ready to stop before saying it serves.
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    process.on(signal, () => {
      console.log('stopped');
      process.exit(0);
    });
  }
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
