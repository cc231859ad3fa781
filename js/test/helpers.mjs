// What the package's tests share: where the repository's files are, the C++
// offset rule, a seeded generator of texts, and exprlex-dump.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Kind } from 'exprlex';

// The repository, for its shared table and its tools; EXPRLEX_REPO when the
// tests run from a project of their own.
export const repo = process.env.EXPRLEX_REPO ?? fileURLToPath(new URL('../..', import.meta.url));
export const dumpTool = process.env.EXPRLEX_DUMP ?? join(repo, 'build/default/src/exprlex-dump');

export const scanTable = () => JSON.parse(readFileSync(join(repo, 'tests/data/scan_table.json'), 'utf8'));

// The table's texts: each code point stands for one byte.
export const latin1Bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
export const latin1 = (bytes) => String.fromCharCode(...bytes);

// Tokens as plain objects of their fields, for comparing with literals.
export const fields = (tokens) => Array.from(tokens, (t) => ({ ...t }));

// The C++ view's offset of a token: a string's body, not its opening quote.
export function viewOffset(t) {
  const lone = t.kind === Kind.string_error && t.end - t.offset === 1;
  return t.kind === Kind.string || (t.kind === Kind.string_error && !lone) ? t.offset + 1 : t.offset;
}

// A small fixed generator, so that a failing text comes back on every run.
export function generator(seed) {
  let state = seed >>> 0 || 1;
  const next = () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 2 ** 32;
  };
  return { below: (n) => Math.floor(next() * n), pick: (list) => list[Math.floor(next() * list.length)] };
}

// Pieces of texts that reach every rule: operators, names, numbers with
// their malformed forms, strings with escapes and without their end,
// comments of all styles, blanks, unclaimed and non-ASCII characters.
const pieces = [
  'a', 'x1', 'Name_2', '_', '&', '|', '1', '12.5', '.', '.5', '5.', '1e5', '1e+', '1e5e3', '1..2', '12else',
  "'", "''", "'ab'", "'a\\'b'", "'\\n\\t\\\\'", "'open", '\\', '+', '-', '*', '/', '<', '<=', '<<', '<>', '>',
  '>=', '>>', '=', '==', '!', '!=', ':', ':=', ';', ',', '(', ')', '[', ']', '{', '}', '^', '%', '?', '#',
  '# c\n', '// c\n', '/* c */', '/*', ' ', '\t', '\n', '\r\n', '$', '~', '`', '"', '\u0000', '\u007f',
];
const wide = ['é', '€', '😀', 'ü', '\ud800', '\udc00', 'ß'];

// A random string of pieces; with wide set, non-ASCII characters and lone surrogates among them.
export function randomText(g, { wide: withWide = false, length = 40 } = {}) {
  let s = '';
  for (let n = g.below(length); n > 0; n--) s += withWide && g.below(5) === 0 ? g.pick(wide) : g.pick(pieces);
  return s;
}

// Random bytes of the same pieces, with bytes 128 to 255 among them.
export function randomBytes(g, length = 40) {
  const out = [];
  for (let n = g.below(length); n > 0; n--) {
    if (g.below(6) === 0) out.push(128 + g.below(128));
    else out.push(...latin1Bytes(g.pick(pieces)));
  }
  return Uint8Array.from(out);
}

// exprlex-dump --json (and -k) over texts, each in a file of its own, in one run:
// for each text its tokens, closing line and diagnostics.
export function runDump(texts, { keepGoing = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'exprlex-js-'));
  try {
    const names = texts.map((bytes, i) => {
      const name = `t${i}`;
      writeFileSync(join(dir, name), bytes);
      return name;
    });
    const run = spawnSync(dumpTool, ['--json', ...(keepGoing ? ['-k', '--max-errors', '0'] : []), ...names], { cwd: dir, maxBuffer: 1 << 30 });
    if (run.status !== 0 && run.status !== 1) throw new Error(`${dumpTool} failed: ${run.stderr}`);
    const results = [];
    let tokens = [];
    for (const line of run.stdout.toString('latin1').split('\n')) {
      if (line === '') continue;
      const object = JSON.parse(line);
      if ('input' in object) {
        results.push({ tokens, summary: object, line, diagnostics: [] });
        tokens = [];
      } else {
        tokens.push(object);
      }
    }
    // Each diagnostic is three lines and begins with its input's name.
    const lines = run.stderr.toString('latin1').split('\n');
    for (let i = 0; i + 2 < lines.length; i += 3) {
      const index = Number(lines[i].match(/^t(\d+):/)[1]);
      results[index].diagnostics.push(lines.slice(i, i + 3).join('\n'));
    }
    return results;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
