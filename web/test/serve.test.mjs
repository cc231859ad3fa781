// The static server as a person starts it: a free port serves, a taken one says so in one line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const script = fileURLToPath(new URL('../serve.mjs', import.meta.url));

// Runs serve.mjs until it exits, or until it prints its first line and is stopped.
async function run(args, env = {}) {
  const child = spawn(process.execPath, [script, ...args], { env: { ...process.env, ...env } });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => {
    out += d;
    if (out.includes('\n')) child.kill();
  });
  child.stderr.on('data', (d) => { err += d; });
  const [code] = await once(child, 'exit');
  return { code, out, err };
}

async function takenPort() {
  const blocker = createServer();
  await new Promise((ok) => blocker.listen(0, '127.0.0.1', ok));
  return blocker;
}

test('a taken port is named in one line and the server exits with status 1', async () => {
  const blocker = await takenPort();
  const port = String(blocker.address().port);
  try {
    for (const [args, env] of [[['.', port], {}], [['.'], { PORT: port }]]) {
      const r = await run(args, env);
      assert.equal(r.code, 1);
      assert.equal(r.err, `port ${port} is taken: set PORT to another\n`);
      assert.equal(r.out, '');
    }
  } finally {
    blocker.close();
  }
});

test('a port that is no number is a usage error', async () => {
  const r = await run(['.'], { PORT: 'eighty' });
  assert.equal(r.code, 2);
  assert.equal(r.err, "invalid port 'eighty': give a number from 0 to 65535\n");
});

test('a free port serves the folder and says where', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'exprlex-serve-'));
  try {
    writeFileSync(join(dir, 'index.html'), 'hello');
    const child = spawn(process.execPath, [script, dir, '0']);
    const [line] = await once(child.stdout, 'data');
    const url = String(line).match(/http:\/\/127\.0\.0\.1:\d+\//)[0];
    const body = await (await fetch(url)).text();
    child.kill();
    assert.equal(body, 'hello');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
