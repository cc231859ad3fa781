// A string and its UTF-8 bytes give the same tokens, the string's offsets
// and texts mapped to the whole characters that hold the bytes.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Kind, scan, scanArrays, tokenize } from 'exprlex';
import { fields, generator, randomText } from './helpers.mjs';

const encoder = new TextEncoder();

// For each byte of a string's UTF-8 form, the index of the code unit that
// begins its character, and the index just past that character.
function unitsOf(s) {
  const first = [];
  const past = [];
  for (let i = 0; i < s.length;) {
    const c = s.codePointAt(i);
    const pair = c > 0xffff;
    const units = pair ? 2 : 1;
    const bytes = encoder.encode(pair ? s.slice(i, i + 2) : s[i]).length;
    for (let b = 0; b < bytes; b++) {
      first.push(i);
      past.push(i + units);
    }
    i += units;
  }
  return { first, past };
}

// The string form of a token of the bytes form, by the rule: offset at the
// character of the first byte, end past the character of the last, text the
// whole characters that hold the text's bytes.
function mapped(t, bytes, s, units) {
  const textAt = t.text.byteOffset - bytes.byteOffset;
  const textEnd = textAt + t.text.length;
  const text = t.text.length === 0 ? '' : s.slice(units.first[textAt], units.past[textEnd - 1]);
  return { kind: t.kind, text, offset: units.first[t.offset], end: units.past[t.end - 1], escaped: t.escaped };
}

function checkForms(s) {
  const bytes = encoder.encode(s);
  const units = unitsOf(s);
  const fromBytes = [...scan(bytes)];
  assert.deepEqual(fields(scan(s)), fromBytes.map((t) => mapped(t, bytes, s, units)), JSON.stringify(s));
  // The tokenizer's own texts (strings unescaped, a NUL after an error at the end) are whole characters.
  const listed = tokenize(s);
  const listedBytes = tokenize(bytes);
  assert.equal(listed.ok, listedBytes.ok);
  const decoder = new TextDecoder();
  assert.deepEqual(fields(listed.tokens), [...listedBytes.tokens].map((t) => (t.text.buffer === bytes.buffer
    ? mapped(t, bytes, s, units)
    : { ...mapped({ ...t, text: bytes.subarray(0, 0) }, bytes, s, units), text: decoder.decode(t.text) })));
}

describe('string and bytes forms', () => {
  test('a lone é outside a string: two error tokens over one character', () => {
    assert.deepEqual(fields(scan('é')), [
      { kind: Kind.error, text: 'é', offset: 0, end: 1, escaped: false },
      { kind: Kind.error, text: 'é', offset: 0, end: 1, escaped: false },
    ]);
    assert.deepEqual([...scan(encoder.encode('é'))].map((t) => [t.offset, t.end, [...t.text]]),
      [[0, 1, [0xc3, 0xa9]], [1, 2, [0xa9]]]);
  });

  test('characters of each width, surrogate pairs and lone surrogates', () => {
    const cases = [
      ["x := 'café' + naïve", [8, 10, 9, 43, 8, 1, 1, 8]],
      ["'😀' + 😀 * '€\\'€'", [9, 43, 1, 1, 1, 1, 42, 9]],
      ['\ud800 \udc00', [1, 1, 1, 1, 1, 1]],
      ['a\ud83d', [8, 1, 1, 1]],
      ["'never closed 😀", [4]],
      ['# 😀 comment\n€ /* 😀 */ b', [1, 1, 1, 8]],
      // Escaped strings with wide characters, short enough to be narrowed by hand.
      ["'\\é'", [9]],
      ["'\\😀\\n\\\ud800'", [9]],
    ];
    for (const [s, kinds] of cases) {
      assert.deepEqual([...scan(s)].map((t) => t.kind), kinds, s);
      checkForms(s);
    }
    // A lone surrogate stands for U+FFFD's three bytes, mapped back to its one code unit.
    assert.deepEqual([...scan('a\ud800b')].map((t) => [t.offset, t.end, t.text]),
      [[0, 1, 'a'], [1, 2, '\ud800'], [1, 2, '\ud800'], [1, 2, '\ud800b'], [2, 3, 'b']]);
    // Spans are source spans: a string's quotes, an error's own character.
    const s = "é + 'ü😀'";
    assert.deepEqual([...scan(s)].map((t) => s.slice(t.offset, t.end)), ['é', 'é', '+', "'ü😀'"]);
  });

  test('the UTF-8 form at the edges of each width, in short and long strings', () => {
    // Short strings are encoded apart from long ones: both must be TextEncoder's bytes.
    const edges = ["'\u007f\u0080\u07ff\u0800\uffff\u{10000}\u{10ffff}'", "'\ud83d\ud83d\ude00\ude00'", 'x\udbff', '\udfff\ud800'];
    for (const edge of edges) {
      for (const s of [edge, `${edge} + a`, `${'b + '.repeat(20)}${edge}`, `${edge}${' + b'.repeat(20)}`]) {
        const bytes = scanArrays(encoder.encode(s));
        assert.deepEqual(scanArrays(s), bytes, JSON.stringify(s));
        checkForms(s);
      }
    }
  });

  test('random texts with non-ASCII characters', () => {
    const g = generator(2024);
    for (let i = 0; i < 3000; i++) checkForms(randomText(g, { wide: true }));
  });

  test('long random texts with non-ASCII characters, whose UTF-8 form the module writes', () => {
    // Past the pool's 1 KiB, an error on a wide character makes the module
    // scan again in the UTF-8 form, which scanArrays takes too; the module
    // writes it from the code units, sparse wide characters and dense
    // two-byte ones each its own way, and leaves many wider ones to the encoder.
    const g = generator(99);
    const sprinkled = (every, wide) => {
      const s = randomText(g, { length: 900 });
      let out = '';
      for (let i = 0; i < s.length; i++) out += g.below(every) === 0 ? g.pick(wide) + s[i] : s[i];
      return out;
    };
    const texts = Array.from({ length: 60 }, () => randomText(g, { wide: true, length: 900 }));
    for (const every of [3, 8, 40, 400]) {
      for (const wide of [['é', 'ß'], ['é', 'ß', '€', '😀', '\ud800', '\udc00'], ['€', '字']]) {
        texts.push(sprinkled(every, wide), sprinkled(every, wide));
      }
    }
    for (const s of texts) {
      checkForms(s);
      for (const options of [undefined, { comments: true, blanks: true }]) {
        assert.deepEqual(scanArrays(s, options), scanArrays(encoder.encode(s), options), JSON.stringify(s));
      }
    }
  });

  test('a byte text is a view of the given array at its place, of its class', () => {
    const s = "x1 := 'é\\'' + 7 $";
    const inner = encoder.encode(s);
    const big = new Uint8Array(inner.length + 9);
    big.set(inner, 5);
    const expected = [...scan(inner)].map((t) => [t.kind, t.offset, t.end, [...t.text]]);
    // A view that starts inside its buffer, and a Node Buffer, whose texts are Buffers.
    for (const bytes of [big.subarray(5, 5 + inner.length), Buffer.from(big.buffer, 5, inner.length)]) {
      for (const tokens of [[...scan(bytes)], [...tokenize(bytes).tokens].slice(0, 2)]) {
        for (const t of tokens) {
          assert.equal(t.text.buffer, big.buffer);
          assert.equal(Object.getPrototypeOf(t.text), Object.getPrototypeOf(bytes));
        }
      }
      assert.deepEqual([...scan(bytes)].map((t) => [t.kind, t.offset, t.end, [...t.text]]), expected);
      const at = [...scan(bytes)].map((t) => t.text.byteOffset - bytes.byteOffset);
      assert.deepEqual(at, [...scan(inner)].map((t) => t.text.byteOffset));
    }
  });

  test('an all-ASCII string counts bytes and code units alike', () => {
    const g = generator(7);
    for (let i = 0; i < 500; i++) {
      const s = randomText(g);
      assert.deepEqual([...scan(s)].map((t) => [t.kind, t.offset, t.end, t.text]),
        [...scan(encoder.encode(s))].map((t) => [t.kind, t.offset, t.end, String.fromCharCode(...t.text)]));
    }
  });
});
