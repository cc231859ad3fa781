// Uses every name the package declares; `tsc -p check` compiles it with --strict and emits nothing.
import {
  Kind, Token, errorMessage, kindFamily, kindName, lineIndex, scan, scanArrays, tokenize, unescape, version,
  type LineIndex, type Position, type ScanOptions, type Text, type TokenArrays, type Tokens,
} from 'exprlex';
import { dump, type Dump, type DumpOptions } from 'exprlex/dump';

const source = "rate := base * 1.5e3 + 'it\\'s' # comment\n / $";

// A string's tokens have string texts; the bytes' tokens, Uint8Array texts.
const tokens: Tokens<string> = scan(source);
const first: Token<string> | undefined = tokens.at(0);
const firstText: string = first?.text ?? '';
const firstValue: string = first?.value ?? '';
const failed: boolean = first?.isFailure ?? false;
const asJson: Token<string>[] = tokens.toJSON();
console.log(firstValue, failed, asJson.length, first instanceof Token);
const bytes: Uint8Array = new TextEncoder().encode(source);
for (const t of scan(bytes)) {
  const raw: Uint8Array = t.text;
  const length: number = raw.length + t.end - t.offset;
  console.log(length, t.escaped);
}

const lines: LineIndex<string> = lineIndex(source);
for (const t of tokens) {
  const at: Position = lines.locate(t.offset);
  if (kindFamily(t.kind) === 'error') {
    console.log(`${at.line}:${at.column}: error: ${errorMessage(t.kind)}`);
  } else if (t.kind === Kind.string) {
    const value: string = unescape(t.text);
    console.log('string', value);
  } else if (t.kind === Kind['*'] || t.kind === Kind.assign) {
    console.log('operator', kindName(t.kind));
  }
}
const firstLine: string = lines.line(1);
const count: number = lines.lineCount;

const { tokens: listed, ok }: { tokens: Tokens<string>; ok: boolean } = tokenize(source);
const valueBytes: Uint8Array = unescape(bytes);
const arrays: TokenArrays = scanArrays(bytes);
const kinds: Uint8Array = arrays.kinds;
const offsets: Uint32Array = arrays.offsets;
const lengths: Uint32Array = arrays.lengths;
const either: Text = Math.random() < 0.5 ? source : bytes;
const mixed = scan(either);
const everything: ScanOptions = { comments: true, blanks: true };
const covering: Tokens<string> = scan(source, everything);
const covered: TokenArrays = scanArrays(bytes, { blanks: true });

const options: DumpOptions = { keepGoing: true, name: 'rate.ex' };
const d: Dump = dump(source, options);
const shown: string[] = [d.summary(), d.json(0), d.text(0), ...Array.from(d.errors, (_, k) => d.diagnostic(k))];
const spans: number = d.count + d.kinds.length + d.offsets[0] + d.lengths[0] + (d.ok ? 1 : 0);

// @ts-expect-error Kind is frozen and read-only.
Kind.symbol = 3;
// @ts-expect-error Kind has no such name.
console.log(Kind.identifier);

console.log(version, firstText, firstLine, count, listed.length, ok, valueBytes, kinds, offsets, lengths, mixed.length, shown, spans);
