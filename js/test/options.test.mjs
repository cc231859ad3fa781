// Comments and runs of blanks as tokens: over every table row and random texts, the tokens with
// both options cover the text exactly, and dropping the new kinds gives the tokens without them.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Kind, kindFamily, kindName, scan, scanArrays } from 'exprlex';
import { fields, generator, latin1Bytes, randomBytes, randomText, scanTable } from './helpers.mjs';

const extra = (t) => t.kind === Kind.comment || t.kind === Kind.blank;

// Checks that tokens of bytes, one after the other, cover them exactly.
function checkCover(tokens, size) {
  let at = 0;
  for (const t of tokens) {
    assert.equal(t.offset, at, `a gap or an overlap before ${kindName(t.kind)} at ${t.offset}`);
    assert.ok(t.end > t.offset, `an empty ${kindName(t.kind)} token at ${t.offset}`);
    at = t.end;
  }
  assert.equal(at, size, 'the tokens end before the text');
}

// Checks the scans of one text under each set of options against its plain scan. Coverage is
// checked in bytes: a string's offsets place each byte of a wide character in it, so the error
// tokens of one character's bytes share its code units.
function checkOptions(text) {
  const plain = fields(scan(text));
  const all = fields(scan(text, { comments: true, blanks: true }));
  assert.deepEqual(all.filter((t) => !extra(t)), plain);
  for (const [options, kind] of [[{ comments: true }, Kind.blank], [{ blanks: true }, Kind.comment]]) {
    assert.deepEqual(fields(scan(text, options)), all.filter((t) => t.kind !== kind), JSON.stringify(options));
  }
  assert.deepEqual(fields(scan(text, { comments: false, blanks: false })), plain);

  // The arrays hold the same tokens, in bytes.
  const bytes = typeof text === 'string' ? new TextEncoder().encode(text) : text;
  const arrays = scanArrays(text, { comments: true, blanks: true });
  const fromBytes = fields(scan(bytes, { comments: true, blanks: true }));
  checkCover(fromBytes, bytes.length);
  assert.deepEqual([...arrays.kinds], fromBytes.map((t) => t.kind));
  assert.deepEqual([...arrays.offsets], fromBytes.map((t) => t.offset));
  assert.deepEqual([...arrays.lengths], fromBytes.map((t) => t.end - t.offset));
  return all;
}

describe('comments and blanks as tokens', () => {
  test('every table row, as bytes', () => {
    for (const group of scanTable().groups) {
      for (const row of group.rows) checkOptions(latin1Bytes(row.text));
    }
  });

  test('random texts: strings with wide characters and lone surrogates, and bytes', () => {
    const g = generator(34);
    for (let i = 0; i < 1500; i++) {
      checkOptions(randomText(g, { wide: i % 2 === 1, length: 60 }));
      checkOptions(randomBytes(g, 60));
    }
  });

  test('the new kinds: their names, families and texts with their delimiters', () => {
    assert.equal(kindName(Kind.comment), 'comment');
    assert.equal(kindFamily(Kind.comment), 'comment');
    assert.equal(kindName(Kind.blank), 'blank');
    assert.equal(kindFamily(Kind.blank), 'blank');
    const text = "a # c\n\t/* é */ 'x /* y */' // z\n/* open";
    const shown = fields(checkOptions(text)).map((t) => [kindName(t.kind), t.text]);
    assert.deepEqual(shown, [
      ['symbol', 'a'], ['blank', ' '], ['comment', '# c'], ['blank', '\n\t'], ['comment', '/* é */'], ['blank', ' '],
      ['string', 'x /* y */'], ['blank', ' '], ['comment', '// z'], ['blank', '\n'], ['comment', '/* open'],
    ]);
  });

  test('options are checked by name and type', () => {
    for (const fn of [scan, scanArrays]) {
      assert.throws(() => fn('a', { comment: true }), { name: 'TypeError', message: /unknown option 'comment'/ });
      assert.throws(() => fn('a', { blanks: 1 }), { name: 'TypeError', message: /blanks must be a boolean, not number/ });
      assert.throws(() => fn('a', true), { name: 'TypeError', message: /options must be an object, not boolean/ });
      assert.throws(() => fn('a', null), { name: 'TypeError', message: /options must be an object, not null/ });
      assert.doesNotThrow(() => fn('a', {}));
      assert.doesNotThrow(() => fn('a', { comments: undefined }));
    }
  });
});
