// Declarations of exprlex/dump: exprlex-dump's words for a text.
import type { Text } from './index.js';

export interface DumpOptions {
  /** List every token and every error, as exprlex-dump -k does; else stop after the first error. */
  keepGoing?: boolean;
  /** The input's name in diagnostics and in the closing line; "input" when not given. */
  name?: string;
}

/** What exprlex-dump --json says of a text; every offset, line and column counts bytes. */
export interface Dump {
  /** The tokens listed. */
  readonly count: number;
  /** Each token's kind, and the offset and length of its source in bytes, as scanArrays gives them. */
  readonly kinds: Uint8Array;
  readonly offsets: Uint32Array;
  readonly lengths: Uint32Array;
  /** The index of each error token, in order. */
  readonly errors: Uint32Array;
  /** No error token was listed. */
  readonly ok: boolean;
  /** Token i's line of exprlex-dump --json, without its line feed. */
  json(i: number): string;
  /** Token i's text as exprlex-dump's listing writes it, with \n, \r, \t, \\ and \xNN escapes. */
  text(i: number): string;
  /**
   * The diagnostic of error k: the message line, the source line and the caret, without the last
   * line feed. A source line longer than twice `around` bytes (512, as exprlex-dump's, unless
   * given) is cut to `around` bytes on each side of the caret.
   */
  diagnostic(k: number, options?: { around?: number }): string;
  /** The closing JSON line, with the error count when going on after errors. */
  summary(): string;
}

/** exprlex-dump's listing of text, a string taken in its UTF-8 form. */
export declare function dump(text: Text, options?: DumpOptions): Dump;
