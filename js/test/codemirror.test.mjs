// The CodeMirror extension's tokens without a browser: after any edit they are those of lexing the
// new text whole, and the diagnostics and the token under a position come from them.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { EditorState } from '@codemirror/state';
import { Kind, errorMessage, scan } from 'exprlex';
import { ExprlexTokens, exprlexLinter, exprlexTokens, tokenAt } from 'exprlex/codemirror';
import { generator, randomText } from './helpers.mjs';

const spans = (tokens) => Array.from({ length: tokens.count }, (_, i) => [tokens.kind(i), tokens.from(i), tokens.to(i)]);

// What lexing text whole gives: the scan's tokens with comments and blanks, a character lexed as
// several error tokens (one per byte) taken once.
function expected(text) {
  const out = [];
  for (const t of scan(text, { comments: true, blanks: true })) {
    if (out.length > 0 && out.at(-1)[1] === t.offset) continue;
    out.push([t.kind, t.offset, t.end]);
  }
  return out;
}

describe('the extension\'s tokens', () => {
  test('a text lexed whole: the scan\'s tokens, tiling the text', () => {
    const g = generator(6);
    for (let i = 0; i < 300; i++) {
      const text = randomText(g, { wide: i % 2 === 0, length: 50 });
      const got = spans(ExprlexTokens.of(text));
      assert.deepEqual(got, expected(text), JSON.stringify(text));
      got.forEach(([, from, to], k) => assert.equal(from, k === 0 ? 0 : got[k - 1][2]));
    }
  });

  test('after random edits, the tokens kept are those of the new text lexed whole', () => {
    const g = generator(62);
    const inserts = ["'", '/*', '*/', '#', '\n', ' ', 'e', '1', '.', '+', '=', '<', 'é', '😀', '\\', 'ab', "x'y", '//'];
    for (let round = 0; round < 60; round++) {
      // Long texts, so that the stretch lexed again is a part of them; every tenth one of several
      // chunks of tokens, its edits up to thousands of characters long, so that they span chunks.
      const long = round % 10 === 9;
      let text = '';
      while (text.length < (long ? 40000 : 3000 + g.below(3000))) text += randomText(g, { wide: round % 3 === 0, length: 30 });
      let state = EditorState.create({ doc: text, extensions: [exprlexTokens] });
      for (let step = 0; step < 25; step++) {
        const length = state.doc.length;
        const from = g.below(length + 1);
        const to = Math.min(length, from + (g.below(3) === 0 ? g.below(long ? 6000 : 40) : 0));
        const pasted = long && g.below(4) === 0 ? text.slice(0, g.below(5000)) : g.pick(inserts);
        const changes = [{ from, to, insert: g.below(4) === 0 ? '' : pasted }];
        // Now and then a second change further on, in the same transaction.
        if (g.below(4) === 0 && to + 10 < length) changes.push({ from: to + 5 + g.below(length - to - 5), insert: g.pick(inserts) });
        try {
          state = state.update({ changes }).state;
        } catch {
          continue;
        }
        const doc = state.doc.toString();
        assert.deepEqual(spans(state.field(exprlexTokens)), expected(doc), `round ${round} step ${step}`);
      }
    }
  });

  test('the lint source reports each error token with the library\'s message', () => {
    const text = "a := 1.2.3 + $ € 'open";
    const state = EditorState.create({ doc: text, extensions: [exprlexTokens] });
    const found = exprlexLinter()({ state });
    const failures = expected(text).filter(([kind]) => errorMessage(kind) !== '');
    assert.deepEqual(found.map((d) => [d.from, d.to, d.severity, d.message]),
      failures.map(([kind, from, to]) => [from, to, 'error', errorMessage(kind)]));
    assert.deepEqual(found.map((d) => d.message), ['malformed number', 'unrecognised character', 'unrecognised character', 'unterminated string literal']);
  });

  test('the token at a position, on either side of a boundary', () => {
    const state = EditorState.create({ doc: "ab+'x' # c", extensions: [exprlexTokens] });
    assert.deepEqual(tokenAt(state, 0), { kind: Kind.symbol, name: 'symbol', family: 'symbol', from: 0, to: 2 });
    assert.equal(tokenAt(state, 2).name, '+');
    assert.equal(tokenAt(state, 2, -1).name, 'symbol');
    assert.deepEqual(tokenAt(state, 4), { kind: Kind.string, name: 'string', family: 'string', from: 3, to: 6 });
    assert.equal(tokenAt(state, 7).family, 'comment');
    assert.equal(tokenAt(state, 10), null);
    assert.equal(tokenAt(state, 10, -1).family, 'comment');
    // A state without the field is lexed on the spot.
    assert.equal(tokenAt(EditorState.create({ doc: '12' }), 1).name, 'number');
  });
});
