// Drives the built playground in headless Chromium and checks it against exprlex-dump's output.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { Kind, errorMessage, kindFamily as family, scan } from 'exprlex';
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

const editorText = (page) => page.evaluate(() => window.playground.editor.state.doc.toString());

// Pastes text from the clipboard where the editor's caret stands.
async function paste(page, text) {
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await page.focus('.cm-content');
  await page.keyboard.press('Control+V');
}

// Puts text into the editor as a person would: typing, pasting, or all at once as a program does.
async function setText(page, text, how = 'fill') {
  await page.focus('.cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  if (how === 'type') {
    await page.keyboard.type(text);
  } else if (how === 'paste') {
    await paste(page, text);
  } else {
    await page.evaluate((t) => {
      const { editor } = window.playground;
      editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: t } });
    }, text);
  }
  assert.equal(await editorText(page), text);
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

// Page side: the editor's lines in sight, each with its position and, for each of its code units,
// the kind its mark gives (-1 for none), and the marks' kinds and classes.
function shownMarks() {
  const { editor } = window.playground;
  const sight = editor.scrollDOM.getBoundingClientRect();
  const lines = [];
  for (const line of document.querySelectorAll('.cm-content .cm-line')) {
    const box = line.getBoundingClientRect();
    if (box.bottom <= sight.top || box.top >= sight.bottom) continue;
    const from = editor.posAtDOM(line, 0);
    const kinds = [];
    const marks = [];
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const mark = node.parentElement.closest('[data-kind]');
      for (let k = 0; k < node.data.length; k++) kinds.push(mark ? Number(mark.dataset.kind) : -1);
      if (mark) marks.push({ kind: Number(mark.dataset.kind), cls: mark.className, color: getComputedStyle(mark).color });
    }
    lines.push({ from, kinds, marks });
  }
  return lines;
}

// The kind of each code unit of text as the editor should mark it: its token's, -1 in blanks;
// the code units of a character lexed as several error tokens take the first.
function unitKinds(text) {
  const kinds = new Array(text.length).fill(null);
  for (const t of scan(text, { comments: true, blanks: true })) {
    for (let u = t.offset; u < t.end; u++) kinds[u] ??= t.kind === Kind.blank ? -1 : t.kind;
  }
  return kinds;
}

// The families' colours of the extension's highlight style.
const colours = {
  operator: 'rgb(130, 80, 223)', symbol: 'rgb(11, 92, 173)', number: 'rgb(179, 89, 0)', string: 'rgb(26, 127, 55)',
  comment: 'rgb(110, 119, 129)', error: 'rgb(198, 40, 40)',
};

// Checks that each character in sight is marked with its token's kind, family class and colour.
async function checkMarks(page, text) {
  const expected = unitKinds(text);
  const lines = await page.evaluate(shownMarks);
  assert.ok(lines.length > 0);
  for (const { from, kinds, marks } of lines) {
    assert.deepEqual(kinds, expected.slice(from, from + kinds.length), `the marks of the line at ${from}`);
    for (const m of marks) {
      const fam = family(m.kind);
      assert.ok(m.cls.split(' ').includes(`cm-exprlex-${fam}`), `kind ${m.kind} has class ${m.cls}`);
      // A second class, the highlight style's, colours it.
      assert.ok(m.cls.split(' ').length >= 2, `kind ${m.kind} has no class of the highlight style: ${m.cls}`);
      assert.equal(m.color, colours[fam], `the colour of ${fam}`);
    }
  }
  return lines;
}
const errorRows = async (page) => (await page.evaluate(collectRows, { scroller: '#errors', row: '.erow' }))
  .map((r) => r.text);

// Checks the table, each token's family class, the errors and the closing line against exprlex-dump.
async function checkAgainstDump(page, text, keepGoing) {
  const bytes = bytesOf(text);
  const expected = dump(bytes, keepGoing);
  const rows = await tableRows(page);
  assert.deepEqual(rows, expected.tokens.map(expectedRow), 'token table');

  await checkMarks(page, text);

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
        // Every line is in sight, each character marked.
        const lines = await page.evaluate(shownMarks);
        assert.equal(lines.length, c.text.split('\n').length, 'the editor\'s lines');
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
          assert.equal(await editorText(page), well);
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
    assert.equal(await editorText(page), 'x $ y\n#&');
    assert.equal(await page.isChecked('input[name=mode][value=keep]'), true);
    await checkAgainstDump(page, 'x $ y\n#&', true);
    await closePage(page);
  });

  test('a damaged link opens with an empty text and says so', async (t) => {
    for (const fragment of ['#text=%E2%82', '#text=%zz', '#text=a%', '#nothing-here', '#text=a&mode=sideways', '#mode=keep-going']) {
      await t.test(fragment, async () => {
        const page = await openPage(fragment);
        assert.equal(await editorText(page), '');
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
    }
    // The editor draws the lines in sight, each character marked, wherever it is scrolled: to a
    // place far off, or on by less than its height at a time, up and down.
    const frames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    for (const at of [0, 0.5, 1]) {
      await page.evaluate((f) => {
        const { editor } = window.playground;
        editor.dispatch({ selection: { anchor: Math.floor(f * editor.state.doc.length) }, scrollIntoView: true });
      }, at);
      await frames();
      await checkMarks(page, text);
      assert.ok(await page.locator('.cm-line').count() < 400, 'the editor drew every line');
    }
    for (const step of [0.3, 0.3, 0.6, 0.9, -0.4, -1.2, -2.5]) {
      await page.evaluate((f) => {
        const { scrollDOM } = window.playground.editor;
        scrollDOM.scrollTop += f * scrollDOM.clientHeight;
      }, step);
      await frames();
      await checkMarks(page, text);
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

  test('the tooltip over a token, the details of the token at the caret or picked in the table', async () => {
    const page = await openPage();
    await page.selectOption('#examples', { label: 'The README example' });
    const text = "rate := base * 1.5e3 + 'it\\'s' # comment\n / $";
    await waitIdle(page, bytesOf(text));
    assert.equal(await editorText(page), text);
    const expected = dump(bytesOf(text), false);

    // The tooltip names the kind and its code, and gives a string's value.
    await page.hover('.cm-content [data-kind="9"]');
    const tooltip = page.locator('.cm-tooltip .cm-exprlex-tooltip');
    await tooltip.waitFor();
    assert.equal(await tooltip.textContent(), `string kind ${Kind.string}value it's`);
    await page.hover(`.cm-content [data-kind="${Kind['*']}"]`);
    await page.waitForFunction(() => document.querySelector('.cm-exprlex-tooltip')?.textContent.startsWith('*'));
    assert.equal(await tooltip.textContent(), `* kind ${Kind['*']}`);
    await page.hover(`.cm-content [data-kind="${Kind.comment}"]`);
    await page.waitForFunction(() => document.querySelector('.cm-exprlex-tooltip')?.textContent.startsWith('comment'));
    assert.equal(await tooltip.textContent(), `comment kind ${Kind.comment}`);
    // Over an error, the kind with its message, and the diagnostic beside it.
    await page.hover(`.cm-content [data-kind="${Kind.error}"]`);
    await page.waitForFunction(() => document.querySelector('.cm-exprlex-tooltip')?.textContent.startsWith('error'));
    assert.equal(await tooltip.textContent(), `error kind ${Kind.error}message unrecognised character`);
    await page.locator('.cm-tooltip .cm-diagnostic').waitFor();
    assert.equal(await page.textContent('.cm-tooltip .cm-diagnostic .cm-diagnosticText'), 'unrecognised character');
    await page.mouse.move(1, 1);

    // The caret in the editor picks the token it stands in.
    await page.focus('.cm-content');
    await page.keyboard.press('Control+Home');
    for (let i = 0; i < 9; i++) await page.keyboard.press('ArrowRight');
    assert.match(await page.textContent('#detail'), new RegExp(`^symbol kind ${Kind.symbol} · token #2 · offset 8`));
    // Arrow keys in the table step to the next token.
    await page.focus('#table-body');
    await page.keyboard.press('ArrowDown');
    assert.match(await page.textContent('#detail'), new RegExp(`^\\* kind ${Kind['*']} · token #3 · offset 13`));
    // A row of the table or of the errors picks its token and selects it in the editor.
    const string = expected.tokens.findIndex((t) => t.kind === Kind.string);
    await page.click(`#table-body .trow[data-i="${string}"]`);
    const shown = await page.textContent('#detail');
    assert.match(shown, new RegExp(`string kind ${Kind.string}`));
    assert.match(shown, /offset 24 · line 1 · column 25/);
    assert.match(shown, /value it's/);
    assert.match(shown, /source 'it\\'s'/);
    const selection = () => page.evaluate(() => {
      const { main } = window.playground.editor.state.selection;
      return [main.from, main.to];
    });
    assert.deepEqual(await selection(), [23, 30]);
    await page.click('#errors .erow');
    assert.match(await page.textContent('#detail'), new RegExp(`error kind ${Kind.error} .* line 2 · column 4.*input:2:4: error: unrecognised character`, 's'));
    assert.deepEqual(await selection(), [44, 45]);

    // The screenshot of the documentation: the string picked, the tooltip over it.
    await page.click(`#table-body .trow[data-i="${string}"]`);
    await page.hover('.cm-content [data-kind="9"]');
    await page.waitForFunction(() => document.querySelector('.cm-exprlex-tooltip')?.textContent.startsWith('string'));
    await page.screenshot({ path: join(shots, 'playground.png') });
    await closePage(page);
  });

  test('a token of UTF-8 text shows its text and value as written', async () => {
    const page = await openPage();
    await setText(page, "x := 'caf\u00e9\\n\u65e5\u672c' + 1");
    await page.click('#table-body .trow[data-i="2"]');
    await page.mouse.move(1, 1);
    const shown = await page.textContent('#detail');
    assert.match(shown, /text caf\u00e9\\n\u65e5\u672c/);
    assert.match(shown, /value caf\u00e9\\x0a\u65e5\u672c/);
    await closePage(page);
  });

  test('typed text is coloured and its errors diagnosed as it changes, with the library\'s messages', async () => {
    const page = await openPage('#mode=keep-going&text=');
    const text = "total := 1.2.3 + $x * 'ok' - 12else / _y € # sum\n'never closed";
    await setText(page, text, 'type');
    await checkMarks(page, text);
    // The diagnostics are those of the error tokens, each with the library's message.
    const errors = [...scan(text)].filter((t) => t.isFailure).filter((t, i, all) => i === 0 || all[i - 1].offset !== t.offset);
    const wanted = errors.map((t) => ({ from: t.offset, to: t.end, severity: 'error', message: errorMessage(t.kind) }));
    await page.waitForFunction((n) => window.playground.diagnostics().length === n, wanted.length);
    assert.deepEqual(await page.evaluate(() => window.playground.diagnostics()), wanted);
    assert.deepEqual(wanted.map((d) => d.message), ['malformed number', 'unrecognised character', 'malformed number',
      'unrecognised character', 'unrecognised character', 'unterminated string literal']);
    assert.equal(await page.locator('.cm-lintRange-error').count(), wanted.length);
    // Closing the string and mending the number: the colours follow at once, the diagnostics after a pause.
    await page.keyboard.press('End');
    await page.keyboard.type("'");
    await page.evaluate(() => {
      const { editor } = window.playground;
      const at = editor.state.doc.toString().indexOf('1.2.3');
      editor.dispatch({ changes: { from: at + 3, to: at + 5 } });
    });
    const mended = await editorText(page);
    assert.equal(mended, text.replace('1.2.3', '1.2') + "'");
    await checkMarks(page, mended);
    await page.waitForFunction(() => window.playground.diagnostics().length === 4);
    assert.deepEqual((await page.evaluate(() => window.playground.diagnostics())).map((d) => d.message),
      ['unrecognised character', 'malformed number', 'unrecognised character', 'unrecognised character']);
    await closePage(page);
  });

  test('a key typed into a 100 KB text is coloured and drawn at once', async () => {
    const line = (i) => `total_${i} := price * 1.2e1 + 'fee\\n' # note ${i}\n`;
    let text = '';
    for (let i = 0; text.length < 100 * 1024; i++) text += line(i);
    const page = await openPage();
    await setText(page, text);
    // The caret inside a name in the middle of the text, in the page's editor and in a bare
    // CodeMirror editor beside it, which takes its place while it is typed into.
    const at = text.indexOf('price', text.length >> 1) + 2;
    await page.evaluate(([t, pos]) => {
      const { editor, bareEditor } = window.playground;
      window.bare = bareEditor(editor.dom.parentNode, t);
      window.bare.view.dom.style.display = 'none';
      for (const view of [editor, window.bare.view]) view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
    }, [text, at]);
    const frame = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    // Shown again, or beside one taken away, an editor finds its place again over a few frames:
    // the lines in its sight drawn, the caret among them.
    const settle = async () => {
      await page.waitForFunction(() => {
        const view = window.bare.view.dom.style.display === 'none' ? window.playground.editor : window.bare.view;
        const caret = view.coordsAtPos(view.state.selection.main.head);
        const sight = view.scrollDOM.getBoundingClientRect();
        const { from, to } = view.viewport;
        const [first, last] = [view.coordsAtPos(from), view.coordsAtPos(to)];
        return caret !== null && caret.top >= sight.top && caret.bottom <= sight.bottom
          && first !== null && last !== null && first.top <= sight.top && last.bottom >= Math.min(sight.bottom, caret.bottom);
      }, null, { polling: 'raf' });
      await frame();
      await frame();
    };
    const show = async (bare) => {
      await page.evaluate((b) => {
        const { editor } = window.playground;
        const [shown, hidden] = b ? [window.bare.view, editor] : [editor, window.bare.view];
        hidden.dom.style.display = 'none';
        shown.dom.style.display = '';
        shown.focus();
      }, bare);
      await settle();
    };
    const keys = 'xyz_1 +2';
    const rounds = 6;
    const before = await page.evaluate(() => window.playground.updates.length);
    // Rounds of keys, the two editors in turn, so that both meet the same load.
    for (let round = 0; round < rounds; round++) {
      for (const bare of [false, true]) {
        await show(bare);
        for (const key of keys) {
          await page.keyboard.type(key);
          await frame();
        }
      }
    }
    await show(false);
    const typed = text.slice(0, at) + keys.repeat(rounds) + text.slice(at);
    assert.equal(await editorText(page), typed);
    const count = keys.length * rounds;
    const { bareText, editorKeys, bareKeys, updated } = await page.evaluate(([n, since]) => {
      const { view, keyTimes } = window.bare;
      view.destroy();
      view.dom.remove();
      return { bareText: view.state.doc.toString(), editorKeys: window.playground.keyTimes.slice(-n), bareKeys: keyTimes, updated: window.playground.updates.slice(since) };
    }, [count, before]);
    assert.equal(bareText, typed);
    await settle();
    await checkMarks(page, typed);
    const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
    assert.equal(updated.length, count);
    assert.equal(editorKeys.length, count);
    assert.equal(bareKeys.length, count);
    // Beside it, in the same page: the tokens of one such key lexed again, and the whole text lexed.
    const lexing = await page.evaluate((pos) => {
      const { editor, tokensOf, lexWhole } = window.playground;
      const doc = editor.state.doc.toString();
      const tokens = tokensOf(editor.state);
      const time = (f) => {
        const runs = [];
        for (let i = 0; i < 15; i++) {
          const started = performance.now();
          f();
          runs.push(performance.now() - started);
        }
        return runs.sort((a, b) => a - b)[7];
      };
      const tr = editor.state.update({ changes: { from: pos, insert: 'q' } });
      return { again: time(() => tokens.apply(tr.changes, tr.newDoc)), whole: time(() => lexWhole(doc)) };
    }, at);
    const ms = (x) => x.toFixed(2);
    const of = (list, field) => median(list.map((k) => k[field]));
    console.log(`# a key in a ${typed.length}-character text, medians of ${count}: the editor's update `
      + `${ms(median(updated))} ms (slowest ${ms(Math.max(...updated))}); from the key event to the end of its update `
      + `${ms(of(editorKeys, 'update'))} ms, to the frame drawn ${ms(of(editorKeys, 'paint'))} ms (with the wait for the `
      + `frame ${ms(of(editorKeys, 'wall'))} ms); a bare CodeMirror editor ${ms(of(bareKeys, 'update'))} ms and `
      + `${ms(of(bareKeys, 'paint'))} ms (${ms(of(bareKeys, 'wall'))} ms); its tokens lexed again ${ms(lexing.again)} ms, `
      + `the whole text lexed ${ms(lexing.whole)} ms`);
    assert.ok(median(updated) < 5, `the editor's updates took ${updated.map(ms).join(' ')} ms`);
    // From the key to the frame, the extension's work stays well within what CodeMirror's own takes.
    const ratio = of(editorKeys, 'paint') / of(bareKeys, 'paint');
    assert.ok(ratio < 2, `a key took ${ms(ratio)} times as long to draw as in the bare editor`);
    await waitIdle(page, bytesOf(typed));
    await closePage(page);
  });
});
