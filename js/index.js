// exprlex for JavaScript: the C++ lexer, compiled to WebAssembly, loaded on import.
import {
  FAILURE, KIND, Token, Tokens, cString, describe, field, lineOf, lineStarts, scanColumns, scanOptions, scanRecords,
  unescapeText, wasm,
} from './core.js';

export { Token };

// Every token of text, going on after errors as the C++ scanner does; with
// options.comments and options.blanks, comments and runs of blanks too.
export function scan(text, options) {
  return new Tokens(scanRecords(text, 'scan', false, false, null, scanOptions(options, 'scan')));
}

// The tokenizer's tokens, up to and including the first error, strings unescaped.
export function tokenize(text) {
  const run = scanRecords(text, 'tokenize', true, true);
  const last = run.count > 0 ? field(run, run.count - 1, KIND) : 0;
  return { tokens: new Tokens(run), ok: (last & FAILURE) === 0 };
}

// Every token of data as arrays of kinds, and of offsets and lengths in bytes of its UTF-8 form.
export function scanArrays(data, options) {
  return scanColumns(data, 'scanArrays', scanOptions(options, 'scanArrays'));
}

function kindCode(kind, who) {
  if (typeof kind !== 'number' || !Number.isInteger(kind)) {
    throw new TypeError(`${who}: kind must be an integer, not ${typeof kind === 'number' ? kind : describe(kind)}`);
  }
  if (kind < -(2 ** 31) || kind >= 2 ** 31) throw new RangeError(`${who}: kind must be a 32-bit integer, not ${kind}`);
  return kind;
}

// The library's words for the codes every token kind has, asked once; other codes are asked each time.
const known = wasm.xl_kind_code_limit();
const table = (get) => Array.from({ length: known }, (_, code) => cString(get(code)));
const names = table(wasm.xl_kind_name);
const families = table(wasm.xl_kind_family);
const messages = table(wasm.xl_error_message);
const lookup = (cache, get, who) => (kind) => {
  const code = kindCode(kind, who);
  return code >= 0 && code < known ? cache[code] : cString(get(code));
};

export const kindName = lookup(names, wasm.xl_kind_name, 'kindName');
export const kindFamily = lookup(families, wasm.xl_kind_family, 'kindFamily');
export const errorMessage = lookup(messages, wasm.xl_error_message, 'errorMessage');

// Each kind's name and code, from the library's table of kinds.
export const Kind = Object.freeze(Object.fromEntries(
  names.flatMap((name, code) => (wasm.xl_is_kind(code) ? [[name, code]] : [])),
));

// A string's body with its escapes resolved, as the C++ unescape does.
export function unescape(raw) {
  return unescapeText(raw);
}

// Line and column of offsets in text, found from one index of its line starts.
class LineIndex {
  #text;
  #starts;

  constructor(text) {
    this.#starts = lineStarts(text, 'lineIndex');
    this.#text = text;
  }

  get lineCount() {
    return this.#starts.length;
  }

  // The 1-based line and column of an offset; past the end is taken as the end.
  locate(offset) {
    const at = Math.min(whole(offset, 'locate', 'offset'), this.#text.length);
    const line = lineOf(this.#starts, at);
    return { line, column: at - this.#starts[line - 1] + 1 };
  }

  // Line n (1-based) without its line feed; empty for a number past lineCount, or 0.
  line(n) {
    const starts = this.#starts;
    const text = this.#text;
    whole(n, 'line', 'n');
    if (n < 1 || n > starts.length) return text.slice(0, 0);
    const end = n < starts.length ? starts[n] - 1 : text.length;
    return typeof text === 'string' ? text.slice(starts[n - 1], end) : text.subarray(starts[n - 1], end);
  }
}

// A non-negative integer argument, or the error that says what it must be.
function whole(x, who, what) {
  if (typeof x !== 'number' || !Number.isInteger(x)) {
    throw new TypeError(`${who}: ${what} must be an integer, not ${typeof x === 'number' ? x : describe(x)}`);
  }
  if (x < 0) throw new RangeError(`${who}: ${what} must not be negative, not ${x}`);
  return x;
}

export function lineIndex(text) {
  return new LineIndex(text);
}

export const version = cString(wasm.xl_version());
