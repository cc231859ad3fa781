// The shared table of texts and their tokens, through scan, tokenize and scanArrays.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Kind, kindFamily, kindName, scan, scanArrays, tokenize, unescape } from 'exprlex';
import { latin1, latin1Bytes, scanTable, viewOffset } from './helpers.mjs';

// A token as the table writes it: kind name, text as it stands, C++ offset, and true when escaped.
function tableToken(t) {
  const row = [kindName(t.kind), latin1(t.text), viewOffset(t)];
  if (t.escaped) row.push(true);
  return row;
}

for (const group of scanTable().groups) {
  describe(group.name, () => {
    for (const row of group.rows) {
      const bytes = latin1Bytes(row.text);
      test(JSON.stringify(row.text), () => {
        const tokens = [...scan(bytes)];
        assert.deepEqual(tokens.map(tableToken), row.tokens);

        // Every source span holds the token's text, bar an error's next character.
        for (const t of tokens) {
          const at = t.text.byteOffset - bytes.byteOffset;
          assert.ok(t.offset <= at && at <= t.end, `text of ${kindName(t.kind)} lies in its source`);
        }

        const arrays = scanArrays(bytes);
        assert.deepEqual([...arrays.offsets], tokens.map((t) => t.offset));
        assert.deepEqual([...arrays.lengths], tokens.map((t) => t.end - t.offset));
        assert.deepEqual([...arrays.kinds], tokens.map((t) => t.kind));

        // The tokenizer's list is the scanner's up to the first failure, texts owned.
        const failure = tokens.findIndex((t) => kindFamily(t.kind) === 'error');
        const { tokens: listed, ok } = tokenize(bytes);
        assert.equal(ok, failure < 0);
        const expected = (failure < 0 ? tokens : tokens.slice(0, failure + 1)).map((t) => {
          let text = t.text;
          if (t.escaped) text = unescape(t.text);
          if (t.kind === Kind.error && t.text.length === 1) text = Uint8Array.of(t.text[0], 0);
          return { ...t, text: latin1(text) };
        });
        assert.deepEqual([...listed].map((t) => ({ ...t, text: latin1(t.text) })), expected);
      });
    }
  });
}
