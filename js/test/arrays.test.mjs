// scanArrays against scan, and the token list over many batches.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Kind, scan, scanArrays, tokenize } from 'exprlex';
import { fields, generator, randomBytes, randomText } from './helpers.mjs';

const encoder = new TextEncoder();

function checkArrays(text) {
  const bytes = typeof text === 'string' ? encoder.encode(text) : text;
  const tokens = [...scan(bytes)];
  const a = scanArrays(text);
  assert.equal(a.count, tokens.length);
  assert.ok(a.kinds instanceof Uint8Array && a.offsets instanceof Uint32Array && a.lengths instanceof Uint32Array);
  assert.deepEqual([a.kinds.length, a.offsets.length, a.lengths.length], [a.count, a.count, a.count]);
  assert.deepEqual([...a.kinds], tokens.map((t) => t.kind));
  assert.deepEqual([...a.offsets], tokens.map((t) => t.offset));
  assert.deepEqual([...a.lengths], tokens.map((t) => t.end - t.offset));
}

test('scanArrays gives scan\'s tokens in bytes of the UTF-8 form', () => {
  const g = generator(99);
  for (let i = 0; i < 1000; i++) {
    checkArrays(randomBytes(g));
    checkArrays(randomText(g, { wide: true }));
  }
});

test('texts of many batches of tokens', () => {
  // Tokens past several batches of the module's, with errors and strings among them.
  const text = "a+'b\\n'*$é 1..2;".repeat(5000);
  checkArrays(text);
  const tokens = scan(text);
  assert.equal(tokens.length, 5000 * 10);
  const all = [...tokens];
  assert.equal(all.length, tokens.length);
  for (const i of [0, 8191, 8192, 8193, 16384, tokens.length - 1]) assert.deepEqual(tokens.at(i), all[i]);
  assert.deepEqual(tokens.at(-1), all.at(-1));
  assert.equal(tokens.at(tokens.length), undefined);
  assert.equal(tokens.at(-tokens.length - 1), undefined);
  assert.deepEqual({ ...all.at(-1) }, { kind: Kind.end_of_input, text: ';', offset: text.length - 1, end: text.length, escaped: false });
  // Every walk is a new one, and every token a new object.
  assert.equal([...tokens].length, tokens.length);
  assert.notEqual(tokens.at(0), tokens.at(0));
});

test('lists of short texts keep their tokens while later scans go on', () => {
  // Enough short scans to fill the module's pool of records many times over,
  // read back after the others, and walked while others are made.
  const g = generator(5);
  const texts = Array.from({ length: 3000 }, () => randomText(g, { wide: true, length: 60 }));
  const expected = texts.map((t) => fields(scan(t)));
  const lists = texts.map((t) => scan(t));
  const listed = texts.map((t) => tokenize(t));
  texts.forEach((t, i) => {
    assert.deepEqual(fields(lists[i]), expected[i], JSON.stringify(t));
    assert.deepEqual(fields(listed[i].tokens), fields(tokenize(t).tokens), JSON.stringify(t));
  });
  for (let i = 0; i < 50; i++) {
    const walked = [];
    for (const token of lists[i]) {
      walked.push({ ...token });
      for (let k = 0; k < 40; k++) scan(texts[(i + k) % texts.length]);
    }
    assert.deepEqual(walked, expected[i]);
  }
});

test('the empty text', () => {
  assert.deepEqual(scanArrays(''), { count: 0, kinds: new Uint8Array(0), offsets: new Uint32Array(0), lengths: new Uint32Array(0) });
  assert.equal(scan(new Uint8Array(0)).length, 0);
});
