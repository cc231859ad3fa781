// Tokens per second of exprlex's scan and scanArrays beside moo and chevrotain's
// Lexer, on the C++ benchmark's corpora, each lexer first checked token for
// token against the others.
//
//   node bench.mjs [--mib N] [--runs N] [--corpus NAME,...] [--make-corpus PATH]
//   taskset -c 3 node bench.mjs        # pinned to one core, as the README's tables
//
// Beside the 1 MiB texts it times what users mostly lex: the lines of the
// expr and comments corpora, 10 to 200 characters each, one call per line;
// every text also in a non-ASCII form, where every eighth letter of its
// strings and comments is a non-ASCII letter, against the text as it was; and
// one call on an empty and on a short text.
//
// The corpora come from the C++ benchmark's make_corpus (built by
// `cmake --workflow --preset bench`), so both benchmarks read the same texts.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { cpus } from 'node:os';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { createToken, Lexer } from 'chevrotain';
import moo from 'moo';
import { Kind, scan, scanArrays, tokenize } from 'exprlex';

// Pinned to one core, V8's concurrent collector threads take their time
// slices from whichever run is timed then, and since each round allocates
// about the same, the old space's collections of every lexer's garbage fall
// on the same run round after round (`scan` of one text at half the speed of
// the same text beside it). With them on the main thread, each run pays only
// for the collections its own allocation brings about, as on a machine whose
// other cores take those threads. So the benchmark runs itself so.
if (!process.execArgv.includes('--single-threaded-gc')) {
  const args = ['--single-threaded-gc', ...process.execArgv, fileURLToPath(import.meta.url), ...process.argv.slice(2)];
  const { status, signal } = spawnSync(process.execPath, args, { stdio: 'inherit' });
  process.exit(status ?? (signal ? 1 : 0));
}

const { values: options } = parseArgs({
  options: {
    mib: { type: 'string', default: '1' },
    runs: { type: 'string', default: '15' },
    corpus: { type: 'string', default: 'expr,longsym,strings,comments,numbers,blanks,late_error' },
    'make-corpus': {
      type: 'string',
      default: process.env.EXPRLEX_MAKE_CORPUS
        ?? fileURLToPath(new URL('../../build/bench/bench/make_corpus', import.meta.url)),
    },
  },
});

const makeCorpus = options['make-corpus'];
if (!existsSync(makeCorpus)) {
  console.error(`bench: no ${makeCorpus}: build it with cmake --workflow --preset bench, or name it with --make-corpus`);
  process.exit(2);
}

// The grammar's operators, the two-character ones first, each with its kind.
const operators = [
  [':=', Kind.assign], ['>>', Kind.shift_right], ['<<', Kind.shift_left], ['<=', Kind.less_equal],
  ['<>', Kind.not_equal], ['!=', Kind.not_equal], ['>=', Kind.greater_equal], ['==', Kind.equal],
  ['<', Kind.less], ['=', Kind.equal], ['>', Kind.greater], [';', Kind.end_of_input],
  ...'!%()*+,-/:?[]^{}'.split('').map((c) => [c, Kind[c]]),
];
const blank = /[\x08-\x0d ]+/;
const comment = /#[^\n]+|#(?=\n)|\/\/[^\n]*|\/\*(?:[^*]|\*(?!\/))*(?:\*\/)?/;
const symbol = /[A-Za-z][A-Za-z0-9_]*|[&|]/;
const number = /(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]*)(?:[eE][+-]?[0-9]+)?/;
const string = /'(?:[^'\\]|\\[^])*'/;

// moo, as its users write it: every match is a token, and the loop skips blanks and comments.
const mooKinds = { symbol: Kind.symbol, number: Kind.number, string: Kind.string, error: Kind.error };
const mooRules = {
  blank: { match: blank, lineBreaks: true },
  comment: { match: comment, lineBreaks: true },
  symbol,
  number,
  string: { match: string, lineBreaks: true },
};
operators.forEach(([op, kind], i) => {
  mooRules[`op${i}`] = op;
  mooKinds[`op${i}`] = kind;
});
mooRules.error = { match: /[^]/, lineBreaks: true };
const mooLexer = moo.compile(mooRules);
const mooSkip = new Set(['blank', 'comment']);

// chevrotain's Lexer, with blanks and comments skipped by the lexer and offsets only.
const chevrotainKinds = new Map();
const chevrotainToken = (name, pattern, kind, extra = {}) => {
  const type = createToken({ name, pattern, ...extra });
  if (kind !== undefined) chevrotainKinds.set(type, kind);
  return type;
};
const chevrotainTypes = [
  chevrotainToken('blank', blank, undefined, { group: Lexer.SKIPPED, line_breaks: true }),
  chevrotainToken('comment', comment, undefined, { group: Lexer.SKIPPED, line_breaks: true }),
  chevrotainToken('symbol', symbol, Kind.symbol),
  chevrotainToken('number', number, Kind.number),
  chevrotainToken('string', string, Kind.string, { line_breaks: true }),
  ...operators.map(([op, kind], i) => chevrotainToken(`op${i}`, op, kind)),
  chevrotainToken('error', /[^]/, Kind.error, { line_breaks: true }),
];
const chevrotainLexer = new Lexer(chevrotainTypes, { positionTracking: 'onlyOffset', ensureOptimizations: false });

// Each lexer's tokens as kinds, offsets and lengths, for checking them against each other.
const lists = {
  moo(text) {
    const out = [];
    for (const t of mooLexer.reset(text)) if (!mooSkip.has(t.type)) out.push([mooKinds[t.type], t.offset, t.text.length]);
    return out;
  },
  chevrotain(text) {
    const { tokens, errors } = chevrotainLexer.tokenize(text);
    if (errors.length > 0) throw new Error(`chevrotain: ${errors[0].message}`);
    return tokens.map((t) => [chevrotainKinds.get(t.tokenType), t.startOffset, t.image.length]);
  },
  scan(text) {
    return Array.from(scan(text), (t) => [t.kind, t.offset, t.end - t.offset]);
  },
  scanArrays(text) {
    const a = scanArrays(text);
    return Array.from(a.kinds, (kind, i) => [kind, a.offsets[i], a.lengths[i]]);
  },
};

// Each contender reads every token's kind, offset and text (or length), as a user would.
const contenders = {
  moo(text) {
    let sum = 0;
    for (const t of mooLexer.reset(text)) {
      if (mooSkip.has(t.type)) continue;
      sum += mooKinds[t.type] + t.offset + t.text.length;
    }
    return sum;
  },
  chevrotain(text) {
    let sum = 0;
    for (const t of chevrotainLexer.tokenize(text).tokens) {
      sum += chevrotainKinds.get(t.tokenType) + t.startOffset + t.image.length;
    }
    return sum;
  },
  scan(text) {
    let sum = 0;
    for (const t of scan(text)) sum += t.kind + t.offset + t.text.length;
    return sum;
  },
  scanArrays(text) {
    const { count, kinds, offsets, lengths } = scanArrays(text);
    let sum = 0;
    for (let i = 0; i < count; i++) sum += kinds[i] + offsets[i] + lengths[i];
    return sum;
  },
};

const encoder = new TextEncoder();

// Every lexer gives the tokens of scan on the string; scanArrays those of scan on its bytes.
function check(name, text) {
  const expected = lists.scan(text);
  for (const [who, list] of Object.entries(lists)) {
    const got = who === 'scanArrays' ? list(encoder.encode(text)) : list(text);
    const want = who === 'scanArrays' ? lists.scan(encoder.encode(text)) : expected;
    const at = got.findIndex((t, i) => t.join() !== want[i]?.join());
    if (got.length !== want.length || at >= 0) {
      const i = at >= 0 ? at : Math.min(got.length, want.length);
      throw new Error(`${name}: ${who} differs from scan at token ${i}: ${got[i]} against ${want[i]}`);
    }
  }
  return expected.length;
}

// The letters that replace ASCII letters in the non-ASCII form: two, three and four bytes of UTF-8.
const letters = [...'éüßçñøжλ字𝑥'];

// An ASCII text with every eighth letter of its strings and comments (the
// letters between tokens) made a non-ASCII letter.
function nonAscii(text, every = 8) {
  const { count, kinds, offsets, lengths } = scanArrays(text);
  const inside = new Uint8Array(text.length);
  let last = 0;
  for (let i = 0; i < count; i++) {
    inside.fill(1, last, offsets[i]);
    if (kinds[i] === Kind.string && lengths[i] >= 2) inside.fill(1, offsets[i] + 1, offsets[i] + lengths[i] - 1);
    last = offsets[i] + lengths[i];
  }
  inside.fill(1, last);
  let out = '';
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (inside[i] && /[A-Za-z]/.test(c) && text[i - 1] !== '\\' && ++n % every === 0) {
      out += letters[Math.floor(n / every) % letters.length];
    } else out += c;
  }
  return out;
}

// Seconds of each run, the runs timed in turn round after round, so that a
// slow spell of the machine falls on all of them; each round starts one
// further along, so that the collections that the work before a round left
// to do fall on each of them in turn rather than always on the first.
function inTurn(runs, contenders) {
  const seconds = Object.fromEntries(Object.keys(contenders).map((c) => [c, []]));
  const entries = Object.entries(contenders);
  for (let r = 0; r < runs; r++) {
    for (let k = 0; k < entries.length; k++) {
      const [who, run] = entries[(r + k) % entries.length];
      const started = process.hrtime.bigint();
      run();
      seconds[who].push(Number(process.hrtime.bigint() - started) / 1e9);
    }
  }
  return Object.fromEntries(Object.entries(seconds).map(([who, s]) => [who, median(s)]));
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const runs = Number(options.runs);
const rows = [];
const forms = [];
const shorts = [];
for (const name of options.corpus.split(',')) {
  const ascii = execFileSync(makeCorpus, [name, options.mib], { maxBuffer: 2 ** 31 }).toString('latin1');
  const wide = nonAscii(ascii);
  for (const [form, text] of [['', ascii], [' (non-ASCII)', wide]]) {
    const tokens = check(name + form, text);
    const s = inTurn(runs, Object.fromEntries(Object.entries(contenders).map(([who, run]) => [who, () => run(text)])));
    const rate = Object.fromEntries(Object.entries(s).map(([who, t]) => [who, tokens / t / 1e6]));
    rows.push({ name: name + form, tokens, rate });
  }
  const wideBytes = encoder.encode(wide);
  forms.push({
    name,
    added: wideBytes.length - ascii.length,
    s: inTurn(runs, {
      scan: () => contenders.scan(ascii),
      'scan (non-ASCII)': () => contenders.scan(wide),
      'scan of bytes (non-ASCII)': () => contenders.scan(wideBytes),
      tokenize: () => tokenize(ascii),
      'tokenize (non-ASCII)': () => tokenize(wide),
      scanArrays: () => contenders.scanArrays(ascii),
      'scanArrays (non-ASCII)': () => contenders.scanArrays(wide),
    }),
  });
  if (name === 'expr' || name === 'comments') {
    // The same lines in both forms: those of 10 to 200 characters in the ASCII one.
    const chosen = ascii.split('\n').map((l) => l.length >= 10 && l.length <= 200);
    for (const [form, text] of [['ASCII', ascii], ['non-ASCII', wide]]) {
      const lines = text.split('\n').filter((_, i) => chosen[i]);
      let tokens = 0;
      for (const line of lines) tokens += check(`a line of ${name}`, line);
      const each = (run) => () => {
        for (const line of lines) run(line);
      };
      const s = inTurn(runs, {
        moo: each(contenders.moo),
        chevrotain: each(contenders.chevrotain),
        scan: each(contenders.scan),
        tokenize: each((line) => tokenize(line)),
        scanArrays: each(contenders.scanArrays),
      });
      shorts.push({ name, form, lines, tokens, s });
    }
  }
}

const f = (x, digits = 1) => x.toFixed(digits);
console.log(`Node ${process.version} on ${cpus()[0]?.model ?? 'an unknown processor'}, ${options.mib} MiB per corpus, `
  + `median of ${runs} runs; million tokens per second`);
console.log('| corpus | tokens | moo | chevrotain | scan | scanArrays | scan ÷ moo | scan ÷ chevrotain | scanArrays ÷ moo |');
console.log('|---|---|---|---|---|---|---|---|---|');
for (const { name, tokens, rate } of rows) {
  console.log(`| \`${name}\` | ${tokens} | ${f(rate.moo, 2)} | ${f(rate.chevrotain, 2)} | ${f(rate.scan)} | ${f(rate.scanArrays)} `
    + `| ${f(rate.scan / rate.moo)} | ${f(rate.scan / rate.chevrotain)} | ${f(rate.scanArrays / rate.moo)} |`);
}

console.log('\nNon-ASCII: time of the non-ASCII form ÷ time of the same text made ASCII (1.00 is the same speed), '
  + 'and the speed of a Uint8Array ÷ that of the string, of the non-ASCII form (above 1.00: the bytes are faster)');
console.log('| corpus | bytes added | scan | tokenize | scanArrays | scan speed: bytes ÷ string |');
console.log('|---|---|---|---|---|---|');
for (const { name, added, s } of forms) {
  console.log(`| \`${name}\` | ${added} | ${f(s['scan (non-ASCII)'] / s.scan, 2)} | ${f(s['tokenize (non-ASCII)'] / s.tokenize, 2)} `
    + `| ${f(s['scanArrays (non-ASCII)'] / s.scanArrays, 2)} | ${f(s['scan (non-ASCII)'] / s['scan of bytes (non-ASCII)'], 2)} |`);
}

if (shorts.length > 0) {
  console.log('\nShort texts: every line of 10 to 200 characters, one call each; ns per call, and speed ÷ moo and chevrotain');
  console.log('| lines | texts | mean length | moo | chevrotain | scan | tokenize | scanArrays | scan ÷ moo | scan ÷ chevrotain | scanArrays ÷ moo |');
  console.log('|---|---|---|---|---|---|---|---|---|---|---|');
  for (const { name, form, lines, s } of shorts) {
    const ns = (t) => f((t / lines.length) * 1e9, 0);
    const mean = lines.reduce((n, l) => n + l.length, 0) / lines.length;
    console.log(`| \`${name}\`, ${form} | ${lines.length} | ${f(mean, 0)} | ${ns(s.moo)} | ${ns(s.chevrotain)} | ${ns(s.scan)} `
      + `| ${ns(s.tokenize)} | ${ns(s.scanArrays)} | ${f(s.moo / s.scan)} | ${f(s.chevrotain / s.scan)} | ${f(s.moo / s.scanArrays)} |`);
  }
}

// One call, many times over.
const calls = 100000;
const repeat = (run) => () => {
  for (let i = 0; i < calls; i++) run();
};
const perCall = inTurn(runs, {
  "scan('')": repeat(() => scan('')),
  "tokenize('')": repeat(() => tokenize('')),
  "scanArrays('')": repeat(() => scanArrays('')),
  "scan('a + b * 3'), iterated": repeat(() => contenders.scan('a + b * 3')),
  "moo of 'a + b * 3'": repeat(() => contenders.moo('a + b * 3')),
});
console.log('\nOne call, ns');
console.log('| call | ns |');
console.log('|---|---|');
for (const [call, t] of Object.entries(perCall)) console.log(`| \`${call}\` | ${f((t / calls) * 1e9, 0)} |`);
