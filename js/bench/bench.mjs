// Tokens per second of exprlex's scan and scanArrays beside moo and chevrotain's
// Lexer, on the C++ benchmark's corpora, each lexer first checked token for
// token against the others.
//
//   node bench.mjs [--mib N] [--runs N] [--corpus NAME,...] [--make-corpus PATH]
//
// The corpora come from the C++ benchmark's make_corpus (built by
// `cmake --workflow --preset bench`), so both benchmarks read the same texts.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { cpus } from 'node:os';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { createToken, Lexer } from 'chevrotain';
import moo from 'moo';
import { Kind, scan, scanArrays } from 'exprlex';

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

function check(name, text) {
  const expected = lists.scanArrays(text);
  for (const [who, list] of Object.entries(lists)) {
    const got = list(text);
    const at = got.findIndex((t, i) => t.join() !== expected[i]?.join());
    if (got.length !== expected.length || at >= 0) {
      const i = at >= 0 ? at : Math.min(got.length, expected.length);
      throw new Error(`${name}: ${who} differs from scanArrays at token ${i}: ${got[i]} against ${expected[i]}`);
    }
  }
  return expected.length;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const runs = Number(options.runs);
const rows = [];
for (const name of options.corpus.split(',')) {
  const text = execFileSync(makeCorpus, [name, options.mib], { maxBuffer: 2 ** 31 }).toString('latin1');
  const tokens = check(name, text);
  const seconds = Object.fromEntries(Object.keys(contenders).map((c) => [c, []]));
  // Rounds of every contender in turn, so that a slow spell of the machine falls on all of them.
  for (let r = 0; r < runs; r++) {
    for (const [who, run] of Object.entries(contenders)) {
      const started = process.hrtime.bigint();
      run(text);
      seconds[who].push(Number(process.hrtime.bigint() - started) / 1e9);
    }
  }
  const rate = Object.fromEntries(Object.entries(seconds).map(([who, s]) => [who, tokens / median(s) / 1e6]));
  rows.push({ name, bytes: text.length, tokens, rate });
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
