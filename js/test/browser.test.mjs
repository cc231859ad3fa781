// The installed package imported by a page in headless Chromium (Debian's
// chromium, driven by playwright-core): the same answers as in Node.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import * as exprlex from 'exprlex';
import { dump } from 'exprlex/dump';
import { findBrowser } from './chromium.mjs';

// What the page and this process each work out, with the same calls.
const sample = "x := 'caf\u00e9\\n' + \u00e9 * '\ud83d\ude00' # \u20ac\n1..2 $";
function answers(x, dumpOf, text) {
  const d = dumpOf(text, { keepGoing: true });
  const arrays = x.scanArrays(text);
  const lines = x.lineIndex(text);
  return {
    version: x.version,
    kinds: x.Kind,
    scan: [...x.scan(text)],
    bytes: [...x.scan(new TextEncoder().encode(text))].map((t) => ({ ...t, text: [...t.text] })),
    tokenize: { ...x.tokenize(text), tokens: [...x.tokenize(text).tokens] },
    arrays: { count: arrays.count, kinds: [...arrays.kinds], offsets: [...arrays.offsets], lengths: [...arrays.lengths] },
    lines: [0, 5, 30, 31, 40].map((o) => lines.locate(o)),
    families: Object.values(x.Kind).map((k) => x.kindFamily(k)),
    unescaped: x.unescape("it\\'s \u00e9\\t"),
    dump: [...Array.from({ length: d.count }, (_, i) => d.json(i)), ...Array.from(d.errors, (_, k) => d.diagnostic(k)), d.summary()],
  };
}

const page = `<!doctype html>
<meta charset="utf-8">
<title>exprlex in a page</title>
<link rel="icon" href="data:,">
<script type="module">
  import * as x from './exprlex/index.js';
  import { dump } from './exprlex/dump.js';
  const answers = ${answers.toString()};
  window.answers = answers(x, dump, ${JSON.stringify(sample)});
</script>`;

let site;
let browser;

// Serves the site on 127.0.0.1, the module with the given type.
function serve(wasmType) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': wasmType };
  const server = createServer((req, res) => {
    try {
      const path = new URL(req.url, 'http://127.0.0.1').pathname;
      const body = readFileSync(join(site, path === '/' ? 'index.html' : path));
      res.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'text/html' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

before(async () => {
  // The package as installed, its running files copied beside a page of its own.
  const installed = dirname(fileURLToPath(import.meta.resolve('exprlex')));
  site = mkdtempSync(join(tmpdir(), 'exprlex-page-'));
  mkdirSync(join(site, 'exprlex'));
  for (const file of ['index.js', 'dump.js', 'core.js', 'exprlex.wasm']) copyFileSync(join(installed, file), join(site, 'exprlex', file));
  writeFileSync(join(site, 'index.html'), page);
  browser = await chromium.launch({
    executablePath: findBrowser(),
    // Chromium's sandbox cannot run as root; Playwright then passes --no-sandbox.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
  });
});

after(async () => {
  await browser?.close();
  if (site) rmSync(site, { recursive: true, force: true });
});

for (const wasmType of ['application/wasm', 'application/octet-stream']) {
  test(`a page imports the package and lexes as Node does (module sent as ${wasmType})`, async () => {
    const server = await serve(wasmType);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const context = await browser.newContext();
    const tab = await context.newPage();
    const problems = [];
    const requests = [];
    tab.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
    tab.on('pageerror', (e) => problems.push(e.message));
    tab.on('request', (r) => requests.push(r.url()));
    try {
      await tab.goto(url);
      await tab.waitForFunction(() => window.answers !== undefined, null, { timeout: 20000 });
      const got = await tab.evaluate(() => window.answers);
      assert.deepEqual(got, JSON.parse(JSON.stringify(answers(exprlex, dump, sample))));
      assert.deepEqual(problems, []);
      assert.deepEqual(requests.filter((r) => !r.startsWith(url)), [], 'nothing is fetched from elsewhere');
      assert.ok(requests.includes(`${url}exprlex/exprlex.wasm`));
    } finally {
      await context.close();
      server.close();
    }
  });
}
