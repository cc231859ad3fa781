// Kinds, names, families, messages, unescape, the line index, the version,
// and what a wrong argument gets.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import * as exprlex from 'exprlex';
import { dump } from 'exprlex/dump';

const { Kind, errorMessage, kindFamily, kindName, lineIndex, scan, unescape } = exprlex;
const encoder = new TextEncoder();

describe('kinds', () => {
  test('Kind holds every code the library names, under its name', () => {
    assert.ok(Object.isFrozen(Kind));
    const named = [];
    for (let code = -1; code < 300; code++) if (kindName(code) !== '<unknown>') named.push([kindName(code), code]);
    assert.deepEqual(Object.entries(Kind), named);
    assert.equal(Kind.symbol, 8);
    assert.equal(Kind['+'], 43);
    assert.equal(Kind.less, '<'.charCodeAt(0));
  });

  test('the declaration of Kind, written by the build, lists Kind', () => {
    const declared = readFileSync(new URL('kinds.d.ts', import.meta.resolve('exprlex')), 'utf8');
    const members = [...declared.matchAll(/readonly ("[^"]+"): (\d+);/g)].map((m) => [JSON.parse(m[1]), Number(m[2])]);
    assert.deepEqual(members, Object.entries(Kind));
  });

  test('families and messages', () => {
    const family = {
      none: '', error: 'error', number_error: 'error', string_error: 'error', symbol_error: 'error',
      number: 'number', symbol: 'symbol', string: 'string', end_of_input: 'operator', assign: 'operator', '+': 'operator',
    };
    for (const [name, expected] of Object.entries(family)) assert.equal(kindFamily(Kind[name]), expected, name);
    assert.equal(kindFamily(200), '');
    assert.equal(kindFamily(scan('&')[Symbol.iterator]().next().value.kind), 'symbol');
    assert.equal(errorMessage(Kind.error), 'unrecognised character');
    assert.equal(errorMessage(Kind.number_error), 'malformed number');
    assert.equal(errorMessage(Kind.string_error), 'unterminated string literal');
    assert.equal(errorMessage(Kind.symbol_error), 'malformed symbol');
    assert.equal(errorMessage(Kind.symbol), '');
    assert.equal(kindName(-7), '<unknown>');
    assert.equal(kindName(2 ** 31 - 1), '<unknown>');
  });

  test('the version is the package\'s', () => {
    const pkg = JSON.parse(readFileSync(new URL(import.meta.resolve('exprlex/package.json')), 'utf8'));
    assert.equal(exprlex.version, pkg.version);
    assert.match(exprlex.version, /^\d+\.\d+\.\d+$/);
  });
});

test('unescape', () => {
  const cases = [
    ['', ''], ['plain', 'plain'], ["a\\nb\\rc\\td\\\\e\\'f\\qg", "a\nb\rc\td\\e'fqg"], ['end\\', 'end'],
    ['caf\\é \\😀', 'café 😀'], ['\\\\\\', '\\'], ['\ud800', '\ufffd'],
  ];
  for (const [raw, value] of cases) {
    assert.equal(unescape(raw), value, raw);
    assert.deepEqual(unescape(encoder.encode(raw)), encoder.encode(value));
  }
  // The value of a string token is what the tokenizer gives it.
  const [t] = exprlex.scan("'it\\'s'");
  assert.equal(unescape(t.text), exprlex.tokenize("'it\\'s'").tokens.at(0).text);
});

test('the line index', () => {
  // Columns count what the text's offsets count: code units of a string, bytes of bytes.
  const s = 'é\nab😀c\n';
  const lines = lineIndex(s);
  assert.equal(lines.lineCount, 3);
  const at = (o) => Object.values(lines.locate(o));
  assert.deepEqual([0, 1, 2, 3, 4, 6, 7, 8, 100].map(at), [[1, 1], [1, 2], [2, 1], [2, 2], [2, 3], [2, 5], [2, 6], [3, 1], [3, 1]]);
  assert.deepEqual([0, 1, 2, 3, 4].map((n) => lines.line(n)), ['', 'é', 'ab😀c', '', '']);
  const bytes = encoder.encode(s);
  const byteLines = lineIndex(bytes);
  assert.deepEqual([2, 3, 5, 9, 10, 11].map((o) => Object.values(byteLines.locate(o))), [[1, 3], [2, 1], [2, 3], [2, 7], [2, 8], [3, 1]]);
  assert.deepEqual(byteLines.line(2), encoder.encode('ab😀c'));
  assert.deepEqual(lineIndex('').locate(0), { line: 1, column: 1 });
  assert.equal(lineIndex('\n\n\n').lineCount, 4);
});

describe('tokens a user looks at', () => {
  test('value and isFailure, as the Python package has them', () => {
    const scanned = [...scan("x := 'it\\'s' $")];
    assert.deepEqual(scanned.map((t) => [t.text, t.value, t.isFailure]),
      [['x', 'x', false], [':=', ':=', false], ["it\\'s", "it's", false], ['$', '$', true]]);
    const bytes = [...scan(encoder.encode("'a\\tb'"))];
    assert.deepEqual(bytes[0].value, encoder.encode('a\tb'));
    // The tokenizer's text is the value already: it is not unescaped twice.
    const { tokens } = exprlex.tokenize("'a\\\\n'");
    assert.deepEqual([tokens.at(0).text, tokens.at(0).value, tokens.at(0).escaped], ['a\\n', 'a\\n', true]);
    assert.equal(exprlex.tokenize('1..2').tokens.at(0).isFailure, true);
  });

  test('console.log and JSON.stringify show the tokens', async () => {
    const { inspect } = await import('node:util');
    const tokens = scan('a + 1');
    const shown = inspect(tokens);
    assert.match(shown, /^Tokens\(3\) \[/);
    assert.match(shown, /kind: 8,\s+text: 'a',\s+offset: 0,\s+end: 1,\s+escaped: false/);
    assert.match(inspect(exprlex.tokenize('a')), /tokens: Tokens\(1\) \[\s+Token \{/);
    assert.match(inspect(scan('a '.repeat(300)), { maxArrayLength: 2 }), /\.\.\. 298 more tokens\s*\]$/);
    assert.deepEqual(JSON.parse(JSON.stringify(tokens)), [
      { kind: Kind.symbol, text: 'a', offset: 0, end: 1, escaped: false },
      { kind: Kind['+'], text: '+', offset: 2, end: 3, escaped: false },
      { kind: Kind.number, text: '1', offset: 4, end: 5, escaped: false },
    ]);
    assert.deepEqual(JSON.parse(JSON.stringify(exprlex.tokenize('a'))),
      { tokens: [{ kind: Kind.symbol, text: 'a', offset: 0, end: 1, escaped: false }], ok: true });
  });

  test('require() from CommonJS says how to load the package', async () => {
    const { createRequire } = await import('node:module');
    const require = createRequire(import.meta.url);
    assert.throws(() => require('exprlex'), { message: /ES module.*await import\('exprlex'\)/s });
  });
});

describe('wrong arguments', () => {
  const wrong = [
    [undefined, 'undefined'], [null, 'null'], [42, 'number'], [{}, 'an object'], [[], 'an array'],
    [new Uint16Array(2), 'Uint16Array'], [new ArrayBuffer(2), 'ArrayBuffer'], [true, 'boolean'],
  ];
  const texts = {
    scan: exprlex.scan, tokenize: exprlex.tokenize, scanArrays: exprlex.scanArrays, lineIndex, dump,
  };
  test('a text that is neither a string nor a Uint8Array', () => {
    for (const [name, f] of Object.entries(texts)) {
      for (const [value, said] of wrong) {
        assert.throws(() => f(value), { name: 'TypeError', message: `${name}: text must be a string or a Uint8Array, not ${said}` });
      }
    }
    for (const [value, said] of wrong) {
      assert.throws(() => unescape(value), { name: 'TypeError', message: `unescape: raw must be a string or a Uint8Array, not ${said}` });
    }
    // A Node Buffer is a Uint8Array.
    assert.equal(exprlex.scan(Buffer.from('a+b')).length, 3);
  });

  test('a kind that is no integer, or an offset', () => {
    for (const f of [kindName, kindFamily, errorMessage]) {
      for (const value of [undefined, '8', 1.5, NaN, null]) assert.throws(() => f(value), { name: 'TypeError', message: /kind must be an integer/ });
      assert.throws(() => f(2 ** 31), { name: 'RangeError', message: /32-bit/ });
    }
    const lines = lineIndex('ab');
    for (const value of [undefined, '1', 0.5, {}]) assert.throws(() => lines.locate(value), { name: 'TypeError', message: /^locate: offset must be an integer/ });
    assert.throws(() => lines.locate(-1), { name: 'RangeError', message: 'locate: offset must not be negative, not -1' });
    // A line number is checked as an offset is.
    for (const value of [undefined, 'x', '1', 0.5, {}]) assert.throws(() => lines.line(value), { name: 'TypeError', message: /^line: n must be an integer/ });
    assert.throws(() => lines.line(-1), { name: 'RangeError', message: 'line: n must not be negative, not -1' });
    assert.throws(() => dump('a', { name: 3 }), { name: 'TypeError', message: 'dump: name must be a string, not number' });
    assert.throws(() => dump('a').json(1), { name: 'RangeError', message: 'json: no token 1 among 1' });
  });
});
