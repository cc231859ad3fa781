// The static server as a person starts it: a free port serves, a taken one says so in one line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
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

test('as the build step, a taken port says so in one line and ends with status 0', async () => {
  const blocker = await takenPort();
  const port = String(blocker.address().port);
  try {
    const r = await run(['--build-step', '.', port]);
    assert.deepEqual([r.code, r.err, r.out], [0, `port ${port} is taken: set PORT to another\n`, '']);
  } finally {
    blocker.close();
  }
});

test('a stopped server says so in one line and ends with status 0', async () => {
  for (const signal of ['SIGINT', 'SIGTERM']) {
    for (const args of [['.', '0'], ['--build-step', '.', '0']]) {
      const child = spawn(process.execPath, [script, ...args]);
      let out = '';
      child.stdout.on('data', (d) => {
        out += d;
        if (out.includes('\n') && !child.killed) child.kill(signal);
      });
      let err = '';
      child.stderr.on('data', (d) => { err += d; });
      const [code] = await once(child, 'exit');
      assert.equal(code, 0, `${signal} ${args}`);
      assert.match(out, /^serving \. at http:\/\/127\.0\.0\.1:\d+\/ \(Ctrl-C stops\)\nstopped\n$/);
      assert.equal(err, '');
    }
  }
});

// The serve target of the build the js preset makes, when it is there. Building
// it may install web/'s tools and bundle the site again, so the page's own test
// must not run beside this one (npm test runs the files one at a time).
const build = fileURLToPath(new URL('../../build/js', import.meta.url));
test('the serve target adds nothing of the build tool to a taken port\'s line', {
  skip: !existsSync(join(build, 'build.ninja')) && 'build/js is not configured',
}, async () => {
  const blocker = await takenPort();
  const port = String(blocker.address().port);
  try {
    const r = spawnSync('cmake', ['--build', build, '--target', 'serve'], { env: { ...process.env, PORT: port }, encoding: 'utf8' });
    assert.equal(r.status, 0, r.stdout + r.stderr);
    const said = (r.stdout + r.stderr).split('\n').filter((l) => l !== '' && !l.startsWith('['));
    assert.deepEqual(said, [`port ${port} is taken: set PORT to another`]);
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
