// Texts past what the module can hold get a RangeError saying why, and the
// module goes on working after it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { lineIndex, scan, scanArrays, tokenize, unescape } from 'exprlex';
import { dump } from 'exprlex/dump';

test('a text one byte short of 4 GiB does not fit in the WebAssembly memory', () => {
  // Untouched, the array's pages cost no memory; the module refuses it before reading any.
  const huge = new Uint8Array(2 ** 32 - 1);
  const calls = { scan, tokenize, scanArrays, lineIndex, unescape, dump };
  for (const [name, f] of Object.entries(calls)) {
    assert.throws(() => f(huge), {
      name: 'RangeError',
      message: `${name}: the text's 4294967295 bytes do not fit in the WebAssembly memory (4 GiB at most)`,
    });
    assert.deepEqual([...scan('a + 1')].map((t) => t.text), ['a', '+', '1']);
  }
});

test('a large text whose UTF-8 form is three times its length lexes', () => {
  const text = `x ${'€'.repeat(1 << 20)} y`;
  const tokens = scan(text);
  assert.equal(tokens.length, 2 + 3 * (1 << 20));
  assert.deepEqual({ ...tokens.at(-1) }, { kind: 8, text: 'y', offset: text.length - 1, end: text.length, escaped: false });
  assert.deepEqual({ ...tokens.at(-2) }, { kind: 1, text: '€ ', offset: text.length - 3, end: text.length - 2, escaped: false });
  assert.equal(scanArrays(text).offsets.at(-1), 2 + 3 * (1 << 20) + 1);
});

test('more tokens or lines than one call hands out', () => {
  // The limit is lowered for a process of its own, so that the test needs little memory.
  const program = `
    import { scan, scanArrays, tokenize, lineIndex } from 'exprlex';
    const out = [];
    const attempt = (f) => { try { f(); out.push('ok'); } catch (e) { out.push(e.name + ': ' + e.message); } };
    attempt(() => scan('a '.repeat(20000)));
    attempt(() => scanArrays('a '.repeat(20001)));
    attempt(() => tokenize(new TextEncoder().encode('a '.repeat(20001))));
    attempt(() => lineIndex('\\n'.repeat(20000)));
    attempt(() => scan('a '.repeat(20000 - 1) + '$'));
    console.log(JSON.stringify(out));
  `;
  const out = JSON.parse(execFileSync(process.execPath, ['--input-type=module', '-e', program], {
    cwd: fileURLToPath(new URL('.', import.meta.url)),
    env: { ...process.env, EXPRLEX_MAX_TOKENS: '20000' },
  }).toString());
  assert.deepEqual(out, [
    'ok',
    'RangeError: scanArrays: the text has more than 20000 tokens, the most one call hands out',
    'RangeError: tokenize: the text has more than 20000 tokens, the most one call hands out',
    'RangeError: lineIndex: the text has more than 20000 lines, the most one call hands out',
    'ok',
  ]);
});
