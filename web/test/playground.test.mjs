// Drives the built playground in headless Chromium and checks it against exprlex-dump's output.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { Kind, kindFamily as family } from 'exprlex';
import { dump as dumpModule } from 'exprlex/dump';
import { serve } from '../serve.mjs';
import { findBrowser } from '../../js/test/chromium.mjs';

const repo = fileURLToPath(new URL('../..', import.meta.url));
const site = process.env.EXPRLEX_SITE ?? join(repo, 'build/js/site');
const dumpTool = process.env.EXPRLEX_DUMP ?? join(repo, 'build/default/src/exprlex-dump');
const shots = process.env.EXPRLEX_SCREENSHOTS ?? join(repo, 'build/js/screenshots');

// A token's text as a table cell shows it: at most 200 characters of the listing.
const cell = (text) => (Array.from(text).length > 200 ? `${Array.from(text).slice(0, 200).join('')}…` : text);

// What exprlex-dump --json (and -k) says of these bytes, in a file named as the page names its text,
// and each token's text as its listing writes it.
function dump(bytes, keepGoing) {
  const dir = mkdtempSync(join(tmpdir(), 'exprlex-web-'));
  try {
    writeFileSync(join(dir, 'input'), bytes);
    const args = ['--max-errors', '0', ...(keepGoing ? ['-k'] : []), 'input'];
    const run = spawnSync(dumpTool, ['--json', ...args], { cwd: dir, maxBuffer: 1 << 30 });
    assert.ok(run.status === 0 || run.status === 1, `exprlex-dump failed: ${run.stderr}`);
    const lines = run.stdout.toString('utf8').split('\n').filter((l) => l !== '');
    const diagnostics = [];
    const errLines = run.stderr.toString('utf8').split('\n');
    for (let i = 0; i + 2 < errLines.length; i += 3) diagnostics.push(errLines.slice(i, i + 3).join('\n'));
    const tokens = lines.slice(0, -1).map((l) => JSON.parse(l));
    // The listing's line of a token: LINE:COL and the name, each padded, then the text.
    const listed = spawnSync(dumpTool, args, { cwd: dir, maxBuffer: 1 << 30 }).stdout.toString('utf8').split('\n');
    tokens.forEach((t, i) => {
      const skip = Math.max(10, `${t.line}:${t.column}`.length + 1) + Math.max(14, t.name.length + 1);
      t.listing = listed[i].slice(skip);
    });
    return { lines, tokens, summary: lines.at(-1), diagnostics };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const expectedRow = (t, i) => [String(i), String(t.kind), t.name, cell(t.listing), String(t.offset), String(t.line), String(t.column)];

const bytesOf = (text) => Buffer.from(text, 'utf8');

let server;
let browser;
let url;

before(async () => {
  accessSync(join(site, 'index.html'));
  accessSync(dumpTool, constants.X_OK);
  mkdirSync(shots, { recursive: true });
  server = await serve(site);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: findBrowser(),
    // Chromium's sandbox cannot run as root; Playwright then passes --no-sandbox.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh page, with everything it logs as an error collected.
async function openPage(fragment = '') {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url });
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') page.problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => page.problems.push(`exception: ${e.message}`));
  page.on('requestfailed', (r) => page.problems.push(`request failed: ${r.url()}`));
  page.on('request', (r) => {
    if (!r.url().startsWith(url)) page.problems.push(`request outside the page's folder: ${r.url()}`);
  });
  await page.goto(url + fragment);
  await page.waitForFunction(() => document.body.dataset.state === 'idle');
  return page;
}

async function closePage(page) {
  assert.deepEqual(page.problems, [], 'the page logged errors');
  await page.context().close();
}

const waitIdle = (page, bytes) => page.waitForFunction(
  (n) => document.body.dataset.state === 'idle' && document.body.dataset.lexedBytes === String(n),
  bytes.length,
);

// Pastes text from the clipboard where the text area's caret stands.
async function paste(page, text) {
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await page.focus('#text');
  await page.keyboard.press('Control+V');
}

// Puts text into the text area as a person would: typing, pasting or filling.
async function setText(page, text, how = 'fill') {
  await page.fill('#text', '');
  if (how === 'type') {
    await page.click('#text');
    await page.keyboard.type(text);
  } else if (how === 'paste') {
    await paste(page, text);
  } else {
    await page.fill('#text', text);
  }
  await waitIdle(page, bytesOf(text));
}

async function setMode(page, keepGoing) {
  await page.check(`input[name=mode][value=${keepGoing ? 'keep' : 'stop'}]`);
  await page.waitForFunction(() => document.body.dataset.state === 'idle');
}

// Page side: scrolls through a list drawn only where visible, and returns what each row showed.
async function collectRows({ scroller, row, from }) {
  const box = document.querySelector(scroller);
  const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const seen = new Map();
  box.scrollTop = from === undefined ? 0 : from * box.scrollHeight;
  await frame();
  for (;;) {
    for (const r of box.querySelectorAll(row)) {
      const cells = [...r.querySelectorAll('[role=cell]')].map((c) => c.textContent);
      const spans = [...r.querySelectorAll('[data-i]')].map((s) => ({ i: Number(s.dataset.i), cls: s.className, text: s.textContent }));
      const key = r.dataset.error ?? r.dataset.i ?? r.dataset.r;
      if (key === undefined) continue;
      seen.set(key, { key, cells, spans, text: r.textContent, code: r.querySelector('.code')?.textContent, family: r.dataset.family });
    }
    const before = box.scrollTop;
    if (from !== undefined) break;
    box.scrollTop += Math.max(1, box.clientHeight * 0.8);
    await frame();
    if (box.scrollTop === before) break;
  }
  return [...seen.values()].sort((a, b) => Number(a.key) - Number(b.key));
}

const tableRows = async (page, from) => (await page.evaluate(collectRows, { scroller: '#table-body', row: '.trow', from }))
  .map((r) => r.cells);
const viewRows = (page, from) => page.evaluate(collectRows, { scroller: '#view', row: '.vrow', from });
const errorRows = async (page) => (await page.evaluate(collectRows, { scroller: '#errors', row: '.erow' }))
  .map((r) => r.text);

// Checks the table, each token's family class, the errors and the closing line against exprlex-dump.
async function checkAgainstDump(page, text, keepGoing) {
  const bytes = bytesOf(text);
  const expected = dump(bytes, keepGoing);
  const rows = await tableRows(page);
  assert.deepEqual(rows, expected.tokens.map(expectedRow), 'token table');

  const spans = (await viewRows(page)).flatMap((r) => r.spans);
  for (const s of spans) {
    const t = expected.tokens[s.i];
    assert.ok(t, `the view shows token ${s.i}, which exprlex-dump does not list`);
    assert.ok(s.cls.split(' ').includes(`tok-${family(t.kind)}`), `token ${s.i} (${t.name}) has class ${s.cls}`);
  }
  const shown = new Set(spans.map((s) => s.i));
  expected.tokens.forEach((t, i) => assert.ok(shown.has(i), `token ${i} (${t.name}) is not in the view`));

  // The page cuts a source line of more than 160 bytes to 80 on each side of
  // the caret, by exprlex-dump's code, as the package's dump module does.
  const diagnostics = expected.diagnostics.filter((d) => Buffer.byteLength(d.split('\n')[1]) <= 160);
  if (diagnostics.length === expected.diagnostics.length) {
    assert.deepEqual(await errorRows(page), diagnostics, 'errors');
  } else if (expected.diagnostics.length <= 50) {
    const d = dumpModule(bytes, { keepGoing, name: 'input' });
    assert.deepEqual(await errorRows(page), Array.from(d.errors, (_, k) => d.diagnostic(k, { around: 80 })), 'cut errors');
  }
  assert.equal(await page.textContent('#summary'), expected.summary, 'closing line');
  return expected;
}

const cases = [
  { name: 'the README example', text: "rate := base * 1.5e3 + 'it\\'s' # comment\n / $", how: 'type' },
  { name: 'the README listing example', text: "total := price * 1.2e1 + 'fee\\n'\n\tcount <> 3 $\n" },
  { name: 'an unclaimed character', text: 'a + _x - $y ~ z', how: 'type' },
  { name: 'a malformed number', text: 'x := 1.2.3 + 4', how: 'type' },
  { name: 'an exponent letter with no digits', text: '1e5e3 + 12else' },
  { name: 'an unterminated string', text: "say 'hello\nworld" },
  { name: 'a quote as the last character', text: "x + '" },
  { name: 'a hash as the last character', text: 'x #' },
  { name: 'UTF-8 letters', text: "name := 'café' + 'naïve €' + x\n'日本語 😀' + é + naïve" },
  { name: 'the empty text', text: '' },
  { name: 'comments of all three styles', text: '# hash\nx // slashes\n/* block\n over lines */ y /* never closed' },
  { name: 'every operator', text: 'a := b << 2 >= c <> d != e == f; g ? h : i[0] ^ {j} <<= k >> l % m, !n & o | p' },
  { name: 'escapes in strings', text: "'\\n\\r\\t\\q\\\\' + 'it\\'s' + 'a\nb' + 'tab\there'" },
  { name: 'control characters and NUL', text: 'a\u0001b\u0000c\u007f d\n\u000b\u000ce\u0008f\u001b' },
  { name: 'a lone surrogate', text: 'x \ud800 y' },
  { name: 'a long line of wide characters before an error', text: `'${'日本語 é '.repeat(30)}' + $ + '${'😀'.repeat(60)}` },
  { name: 'replacement characters from a pasted file', text: 'x \ufffd\ufffd y \ufffd', how: 'paste' },
];

describe('the playground page', () => {
  test('for each text, the page lists what exprlex-dump lists, in both modes', async (t) => {
    const page = await openPage();
    for (const c of cases) {
      await t.test(c.name, async () => {
        await setText(page, c.text, c.how);
        const stop = await checkAgainstDump(page, c.text, false);
        if (/^[\x20-\x7e\n]*$/.test(c.text)) {
          // Plain ASCII is drawn as it is, line for line.
          const lines = (await viewRows(page)).map((r) => r.code);
          assert.deepEqual(lines, c.text.split('\n'), 'the coloured view');
        }
        await setMode(page, true);
        const keep = await checkAgainstDump(page, c.text, true);
        if (stop.diagnostics.length === 0) assert.deepEqual(keep.tokens, stop.tokens);
        await setMode(page, false);
        await checkAgainstDump(page, c.text, false);
      });
    }
    await closePage(page);
  });

  test('the mode switch lists every error, as exprlex-dump -k does', async () => {
    const text = "total := 1.2.3 + $x * 'ok' - 12else / _y\n'never closed";
    const page = await openPage();
    await setText(page, text, 'type');
    const stop = await checkAgainstDump(page, text, false);
    assert.equal(stop.diagnostics.length, 1);
    await setMode(page, true);
    const keep = await checkAgainstDump(page, text, true);
    assert.equal(keep.diagnostics.length, 5);
    assert.ok(keep.tokens.length > stop.tokens.length);
    assert.match(await page.textContent('#status'), /5 errors/);
    await page.screenshot({ path: join(shots, 'keep-going.png') });
    await closePage(page);
  });

  test('the link reproduces the text and the mode after a reload', async (t) => {
    const page = await openPage();
    for (const c of cases) {
      await t.test(c.name, async () => {
        for (const keepGoing of [false, true]) {
          await setMode(page, keepGoing);
          await setText(page, c.text, c.how);
          const well = c.text.toWellFormed();
          await page.waitForFunction(([value, keep]) => {
            const hash = location.hash.slice(1);
            const text = hash.match(/(?:^|&)text=([^&]*)/);
            const decoded = text ? decodeURIComponent(text[1]) : '';
            return decoded === value && hash.includes('mode=keep-going') === keep;
          }, [well, keepGoing]);
          await page.reload();
          await waitIdle(page, bytesOf(c.text));
          assert.equal(await page.inputValue('#text'), well);
          assert.equal(await page.isChecked('input[name=mode][value=keep]'), keepGoing);
          await checkAgainstDump(page, c.text, keepGoing);
        }
      });
    }
    await closePage(page);
  });

  test('a link followed from the page itself loads its text', async () => {
    const page = await openPage();
    await setText(page, 'a + b', 'type');
    await page.evaluate(() => { location.hash = 'mode=keep-going&text=x%20%24%20y%0A%23%26'; });
    await waitIdle(page, bytesOf('x $ y\n#&'));
    assert.equal(await page.inputValue('#text'), 'x $ y\n#&');
    assert.equal(await page.isChecked('input[name=mode][value=keep]'), true);
    await checkAgainstDump(page, 'x $ y\n#&', true);
    await closePage(page);
  });

  test('a damaged link opens with an empty text and says so', async (t) => {
    for (const fragment of ['#text=%E2%82', '#text=%zz', '#text=a%', '#nothing-here', '#text=a&mode=sideways', '#mode=keep-going']) {
      await t.test(fragment, async () => {
        const page = await openPage(fragment);
        assert.equal(await page.inputValue('#text'), '');
        assert.equal(await page.isVisible('#notice'), true);
        assert.match(await page.textContent('#notice'), /damaged/);
        assert.deepEqual(await tableRows(page), []);
        await setText(page, 'x + 1', 'type');
        assert.equal(await page.isVisible('#notice'), false);
        await closePage(page);
      });
    }
  });

  test('a megabyte paste is lexed whole and drawn only where visible', async () => {
    const line = (i) => `total_${i} := price * 1.2e1 + 'fee\\n' # note ${i}\n\tcount <> ${i} /* and */ ; `;
    let text = '';
    for (let i = 0; text.length < 1 << 20; i++) text += `${line(i)}\n`;
    text += 'end $';
    const page = await openPage();
    const started = Date.now();
    await paste(page, text);
    await waitIdle(page, bytesOf(text));
    console.log(`# a ${text.length}-byte paste was lexed and drawn in ${Date.now() - started} ms`);
    const expected = dump(bytesOf(text), false);
    assert.match(await page.textContent('#status'), new RegExp(`^${expected.tokens.length} tokens`));
    assert.ok(await page.evaluate(() => document.getElementsByTagName('*').length) < 3000, 'the page drew every row');
    for (const from of [0, 0.37, 0.5, 1]) {
      const rows = await tableRows(page, from);
      assert.ok(rows.length > 10);
      for (const r of rows) assert.deepEqual(r, expectedRow(expected.tokens[Number(r[0])], Number(r[0])));
      for (const s of (await viewRows(page, from)).flatMap((r) => r.spans)) {
        assert.ok(s.cls.includes(`tok-${family(expected.tokens[s.i].kind)}`));
      }
    }
    assert.deepEqual(await errorRows(page), expected.diagnostics);
    assert.match(await page.textContent('#notice'), /too long to keep in the link/);
    assert.equal(await page.evaluate(() => location.hash), '');
    // The page still answers a key at once.
    await page.keyboard.type('x');
    await waitIdle(page, bytesOf(`${text}x`));
    await closePage(page);
  });

  test('a megabyte of errors, going on after each', async () => {
    let text = '';
    for (let i = 0; text.length < 1 << 20; i++) text += `a $ 1.2.3 _b \u00e9 ~c\n`;
    const page = await openPage('#mode=keep-going&text=');
    await paste(page, text);
    await waitIdle(page, bytesOf(text));
    const expected = dump(bytesOf(text), true);
    assert.match(await page.textContent('#status'), new RegExp(`^${expected.tokens.length} tokens · ${expected.diagnostics.length} errors`));
    const rows = await tableRows(page, 1);
    for (const r of rows) assert.deepEqual(r, expectedRow(expected.tokens[Number(r[0])], Number(r[0])));
    assert.equal(await page.textContent('#summary'), expected.summary);
    assert.ok(await page.evaluate(() => document.getElementsByTagName('*').length) < 3000);
    await closePage(page);
  });

  test('hovering a token shows it whole, and a screenshot of the page', async () => {
    const page = await openPage();
    await page.selectOption('#examples', { label: 'The README example' });
    const text = "rate := base * 1.5e3 + 'it\\'s' # comment\n / $";
    await waitIdle(page, bytesOf(text));
    assert.equal(await page.inputValue('#text'), text);
    const expected = dump(bytesOf(text), false);
    await page.hover(`#view [data-i="${expected.tokens.length - 1}"]`);
    assert.match(await page.textContent('#detail'), new RegExp(`error kind ${Kind.error} .* line 2 · column 4.*input:2:4: error: unrecognised character`, 's'));
    const string = expected.tokens.findIndex((t) => t.kind === Kind.string);
    await page.click(`#view [data-i="${string}"]`);
    await page.mouse.move(1, 1);
    const shown = await page.textContent('#detail');
    assert.match(shown, new RegExp(`string kind ${Kind.string}`));
    assert.match(shown, /offset 24 · line 1 · column 25/);
    assert.match(shown, /value it's/);
    assert.match(shown, /source 'it\\'s'/);
    assert.equal(await page.getAttribute('#table-body .trow.selected', 'data-i'), String(string));
    // The caret in the text area selects the token it stands in.
    await page.focus('#text');
    await page.keyboard.press('Control+Home');
    for (let i = 0; i < 9; i++) await page.keyboard.press('ArrowRight');
    assert.match(await page.textContent('#detail'), new RegExp(`^symbol kind ${Kind.symbol} · token #2 · offset 8`));
    // Arrow keys in the table step to the next token.
    await page.focus('#table-body');
    await page.keyboard.press('ArrowDown');
    assert.match(await page.textContent('#detail'), new RegExp(`^\\* kind ${Kind['*']} · token #3 · offset 13`));
    await page.click(`#view [data-i="${string}"]`);
    await page.mouse.move(1, 1);
    await page.screenshot({ path: join(shots, 'playground.png') });
    await closePage(page);
  });

  test('a token of UTF-8 text shows its text and value as written', async () => {
    const page = await openPage();
    await setText(page, "x := 'caf\u00e9\\n\u65e5\u672c' + 1");
    await page.click('#view [data-i="2"]');
    await page.mouse.move(1, 1);
    const shown = await page.textContent('#detail');
    assert.match(shown, /text caf\u00e9\\n\u65e5\u672c/);
    assert.match(shown, /value caf\u00e9\\x0a\u65e5\u672c/);
    await closePage(page);
  });
});
