// Declarations of the exprlex package.
import type { KindCodes } from './kinds.js';

/** A text: a string, whose offsets count UTF-16 code units, or bytes, whose offsets count bytes. */
export type Text = string | Uint8Array;

/**
 * A token as scan and tokenize give it, a new Token each time one is read. Its own fields are the
 * five below, which JSON.stringify writes; value and isFailure are worked out when read.
 */
export interface Token<T extends Text = Text> {
  /** The kind code, a value of Kind. */
  kind: number;
  /**
   * The characters as in the text: a string's raw body between its quotes, an error's character
   * and the next one. From tokenize, a string's body with its escapes resolved, and an error at the
   * text's last character with a NUL after it, as the C++ tokenizer has them. A string for a
   * string text, a Uint8Array (a view of the given array) for bytes.
   */
  text: T;
  /** Where the token's source begins: a string's opening quote, unlike the C++ view. */
  offset: number;
  /** Just past the token's source, a string's closing quote included. */
  end: number;
  /** A string whose body holds a backslash, so that its value is not its text. */
  escaped: boolean;
  /** The text with a string's escapes resolved: the text itself for every other token, and from tokenize. */
  readonly value: T;
  /** Whether the kind is a failure's: error, symbol_error, number_error or string_error. */
  readonly isFailure: boolean;
}

/** The class of every token, for instanceof. */
export declare const Token: { prototype: Token; new (kind: number, text: Text, offset: number, end: number, escaped: boolean): Token };

/**
 * The tokens of a text, in order: iterable, with their count and each one by index. Node's
 * util.inspect (console.log) and JSON.stringify show them as an array of tokens.
 */
export interface Tokens<T extends Text = Text> extends Iterable<Token<T>> {
  readonly length: number;
  /** The token at index i, counted from the end when negative; undefined outside. */
  at(i: number): Token<T> | undefined;
  /** The tokens as an array, for JSON.stringify. */
  toJSON(): Token<T>[];
  [Symbol.iterator](): IterableIterator<Token<T>>;
}

/**
 * What scan and scanArrays hand out besides the tokens of the language. With both, the tokens
 * cover every character of the text exactly once, in order.
 */
export interface ScanOptions {
  /** Each comment, its delimiters included, as a token of kind comment (an unclosed block comment to the end). */
  comments?: boolean;
  /** Each run of blanks outside strings and comments as a token of kind blank. */
  blanks?: boolean;
}

/** Every token of text, going on after errors as the C++ scanner does; comments and blanks too when asked. */
export declare function scan<T extends Text>(text: T, options?: ScanOptions): Tokens<T extends string ? string : Uint8Array>;

/** The tokenizer's tokens up to and including the first error, and whether the end came first. */
export declare function tokenize<T extends Text>(text: T): {
  tokens: Tokens<T extends string ? string : Uint8Array>;
  ok: boolean;
};

/** Every token in three arrays; offsets and lengths are those of its source in the UTF-8 form. */
export interface TokenArrays {
  count: number;
  kinds: Uint8Array;
  offsets: Uint32Array;
  lengths: Uint32Array;
}

/** Every token of data as arrays, in bytes of its UTF-8 form; comments and blanks too when asked. */
export declare function scanArrays(data: Text, options?: ScanOptions): TokenArrays;

/** Each kind's code under its name: Kind.symbol, Kind.less_equal, Kind['+']. */
export declare const Kind: KindCodes;

/** The name of a kind ("symbol", "+"), "<unknown>" for a code no kind has. */
export declare function kindName(kind: number): string;

/** The family a kind is coloured by: "operator", "symbol", "number", "string", "comment", "blank", "error"; "" for none. */
export declare function kindFamily(kind: number): string;

/** The message for a failure kind ("unrecognised character"), "" for any other kind. */
export declare function errorMessage(kind: number): string;

/** A string's body with its escapes resolved: \n, \r, \t, and \x for any other x. */
export declare function unescape<T extends Text>(raw: T): T extends string ? string : Uint8Array;

/** A 1-based line and column. */
export interface Position {
  line: number;
  column: number;
}

/** The line starts of a text, for the line and column of any offset in it. */
export interface LineIndex<T extends Text = Text> {
  /** The number of lines: one more than the number of line feeds. */
  readonly lineCount: number;
  /** Where offset falls; an offset past the end is taken as the end. A TypeError for no integer, a RangeError below 0. */
  locate(offset: number): Position;
  /** Line n (1-based) without its line feed; empty for 0 or a number past lineCount. Checked as locate's offset is. */
  line(n: number): T;
}

/** Indexes the lines of text; columns count what its offsets count. */
export declare function lineIndex<T extends Text>(text: T): LineIndex<T extends string ? string : Uint8Array>;

/** The library's version, "MAJOR.MINOR.PATCH". */
export declare const version: string;
