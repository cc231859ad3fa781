// Random texts against exprlex-dump --json on the same bytes: the package's
// scan and tokenize, its line index, and its dump module.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Kind, kindFamily, kindName, lineIndex, scan, tokenize, unescape } from 'exprlex';
import { dump } from 'exprlex/dump';
import { bytesForm, generator, latin1, randomBytes, randomText, runDump, viewOffset } from './helpers.mjs';

const encoder = new TextEncoder();

// The texts: random bytes, random pieces, and edges that random texts reach rarely.
const g = generator(26);
const texts = [
  ...['', '$', 'x #', "x '", "'a\\'", "'\\", 'é', '\u0000', "a\n\n'b\nc", '1e', '/*', '#\n'].map((s) => encoder.encode(s)),
  ...Array.from({ length: 300 }, () => randomBytes(g, 30)),
  ...Array.from({ length: 200 }, () => encoder.encode(randomText(g, { wide: true }))),
];

// A token as exprlex-dump's JSON has it; the text of an error at the text's
// end is compared on its own character only, which is all its source holds.
function asDump(t, lines, bytes) {
  const at = viewOffset(t);
  const { line, column } = lines.locate(at);
  let text = latin1(t.escaped ? unescape(t.text) : t.text);
  if (t.kind === Kind.error && t.end === bytes.length) text = text.slice(0, 1);
  return { kind: t.kind, name: kindName(t.kind), text, offset: at, line, column };
}

const trimEndError = (o, bytes) => (o.kind === Kind.error && o.offset + 1 === bytes.length ? { ...o, text: o.text.slice(0, 1) } : o);

describe('against exprlex-dump', () => {
  test('scan and the line index against exprlex-dump --json -k', () => {
    const expected = runDump(texts, { keepGoing: true });
    texts.forEach((bytes, i) => {
      const lines = lineIndex(bytes);
      const tokens = [...scan(bytes)];
      assert.deepEqual(tokens.map((t) => asDump(t, lines, bytes)), expected[i].tokens.map((o) => trimEndError(o, bytes)),
        JSON.stringify(latin1(bytes)));
      assert.equal(expected[i].summary.errors, tokens.filter((t) => kindFamily(t.kind) === 'error').length);
    });
  });

  test('tokenize against exprlex-dump --json', () => {
    const expected = runDump(texts);
    texts.forEach((bytes, i) => {
      const lines = lineIndex(bytes);
      const { tokens, ok } = tokenize(bytes);
      const got = [...tokens].map((t) => {
        const at = viewOffset(t);
        return trimEndError({ kind: t.kind, name: kindName(t.kind), text: latin1(t.text), offset: at, ...lines.locate(at) }, bytes);
      });
      assert.deepEqual(got, expected[i].tokens.map((o) => trimEndError(o, bytes)), JSON.stringify(latin1(bytes)));
      assert.equal(ok, expected[i].summary.ok);
    });
  });

  test('the dump module writes what exprlex-dump writes', () => {
    for (const keepGoing of [false, true]) {
      const expected = runDump(texts, { keepGoing });
      texts.forEach((bytes, i) => {
        const d = dump(bytes, { keepGoing, name: `t${i}` });
        const e = expected[i];
        assert.equal(d.count, e.tokens.length);
        for (let k = 0; k < d.count; k++) {
          assert.deepEqual(trimEndError(bytesForm(JSON.parse(d.json(k))), bytes), trimEndError(e.tokens[k], bytes));
        }
        assert.deepEqual(Array.from(d.errors, (_, k) => d.diagnostic(k)), e.diagnostics);
        assert.equal(d.summary(), e.line);
        assert.equal(d.ok, e.summary.ok);
      });
    }
  });

  test('the dump module takes a string as its UTF-8 bytes', () => {
    const s = "x := 'caf\u00e9\\n' + \u00e9\n\t$ 1..2";
    const fromString = dump(s, { keepGoing: true });
    const fromBytes = dump(encoder.encode(s), { keepGoing: true });
    assert.deepEqual(Array.from({ length: fromString.count }, (_, k) => fromString.json(k)),
      Array.from({ length: fromBytes.count }, (_, k) => fromBytes.json(k)));
    assert.deepEqual([...fromString.offsets], [...scan(encoder.encode(s))].map((t) => t.offset));
    assert.equal(fromString.text(2), 'caf\u00e9\\n');
    assert.equal(JSON.parse(fromString.json(2)).text, 'caf\u00e9\n');
    assert.equal(fromString.diagnostic(2), "input:2:2: error: unrecognised character\n\t$ 1..2\n\t^");
    // A byte that is not UTF-8 is \xNN in the listing, U+FFFD and text_bytes in JSON.
    const latin = dump(Uint8Array.of(0x27, 0x63, 0xe9, 0x27));
    assert.equal(latin.text(0), 'c\\xe9');
    assert.deepEqual(JSON.parse(latin.json(0)), { kind: Kind.string, name: 'string', text: 'c\ufffd', text_bytes: '63e9', offset: 1, line: 1, column: 2 });
  });

  test('a diagnostic cuts a long line around its caret, at characters, when asked', () => {
    const line = `'${'\u65e5'.repeat(20)}' $ ${'b'.repeat(30)}`;
    const d = dump(line);
    assert.equal(d.diagnostic(0), `input:1:64: error: unrecognised character\n${line}\n${' '.repeat(43)}^`);
    // 21 bytes before the caret begin inside a character of three: the cut moves past it.
    assert.equal(d.diagnostic(0, { around: 21 }),
      `input:1:64: error: unrecognised character\n...${'\u65e5'.repeat(6)}' $ ${'b'.repeat(19)}...\n${' '.repeat(3 + 12 + 2)}^`);
    assert.throws(() => d.diagnostic(0, { around: -1 }), { name: 'RangeError', message: /around/ });
  });
});
