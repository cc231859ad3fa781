// exprlex-dump's words for a text: its JSON lines, its listing's texts, its
// diagnostics and its closing line, written by exprlex-dump's own code.
import {
  BEGIN, END, ESCAPED, FAILURE, KIND, KIND_MASK, TEXT_BEGIN, TEXT_END, decoder, field, heap, isBytes, lineOf,
  lineStarts, putText, reserve, scanRecords, textError, wasm,
} from './core.js';

const encoder = new TextEncoder();

// What the module rendered last.
const rendered = (size) => {
  const at = wasm.xl_rendered() >>> 0;
  return decoder.decode(heap().subarray(at, at + size));
};

class Dump {
  #bytes;
  #run;
  #starts;
  #name;
  #keepGoing;

  constructor(text, keepGoing, name) {
    // The text goes into the module's memory once, for the scan and the line
    // index both, which count bytes; a string's UTF-8 form is kept from there.
    const placed = { ...putText(text, 'dump'), map: false };
    const bytes = typeof text === 'string' ? heap().slice(placed.at, placed.at + placed.size) : text;
    const run = scanRecords(bytes, 'dump', !keepGoing, false, placed);
    this.#bytes = bytes;
    this.#run = run;
    this.#starts = lineStarts(bytes, 'dump', placed);
    this.#name = encoder.encode(name);
    this.#keepGoing = keepGoing;
    this.count = run.count;
    this.kinds = new Uint8Array(run.count);
    this.offsets = new Uint32Array(run.count);
    this.lengths = new Uint32Array(run.count);
    const errors = [];
    for (let i = 0; i < run.count; i++) {
      const flags = field(run, i, KIND);
      this.kinds[i] = flags & KIND_MASK;
      this.offsets[i] = field(run, i, BEGIN);
      this.lengths[i] = field(run, i, END) - this.offsets[i];
      if ((flags & FAILURE) !== 0) errors.push(i);
    }
    this.errors = Uint32Array.from(errors);
    this.ok = errors.length === 0;
  }

  #position(offset) {
    const line = lineOf(this.#starts, offset);
    return [line, offset - this.#starts[line - 1] + 1];
  }

  // Source begin, text begin and end, and kind with flags, of token i.
  #record(i, who) {
    if (!Number.isInteger(i) || i < 0 || i >= this.count) {
      throw new RangeError(`${who}: no token ${i} among ${this.count}`);
    }
    const run = this.#run;
    return [field(run, i, BEGIN), field(run, i, TEXT_BEGIN), field(run, i, TEXT_END), field(run, i, KIND)];
  }

  // Puts the bytes from begin to end into the module's input, and after
  // them the input's name when asked; returns where they start.
  #put(begin, end, withName, who) {
    const size = end - begin + (withName ? this.#name.length : 0);
    const at = reserve(size, who);
    const h = heap();
    h.set(this.#bytes.subarray(begin, end), at);
    if (withName) h.set(this.#name, at + end - begin);
    return at;
  }

  // Token i's line of exprlex-dump --json, without its line feed.
  json(i) {
    const [, textBegin, textEnd, flags] = this.#record(i, 'json');
    this.#put(textBegin, textEnd, false, 'json');
    const [line, column] = this.#position(textBegin);
    return rendered(wasm.xl_render_json(flags & KIND_MASK, (flags & ESCAPED) !== 0, 0, textEnd - textBegin,
      textBegin, line, column));
  }

  // Token i's text as exprlex-dump's listing writes it.
  text(i) {
    const [, textBegin, textEnd, flags] = this.#record(i, 'text');
    this.#put(textBegin, textEnd, false, 'text');
    return rendered(wasm.xl_render_text(flags & KIND_MASK, (flags & ESCAPED) !== 0, 0, textEnd - textBegin));
  }

  // The diagnostic exprlex-dump writes for error k (of errors), without its
  // last line feed: the message line, the source line and the caret; a line
  // longer than twice around bytes (512 unless given) is cut around the caret.
  diagnostic(k, { around = 0 } = {}) {
    if (!Number.isInteger(k) || k < 0 || k >= this.errors.length) {
      throw new RangeError(`diagnostic: no error ${k} among ${this.errors.length}`);
    }
    if (!Number.isInteger(around) || around < 0 || around >= 2 ** 31) {
      throw new RangeError(`diagnostic: around must be a non-negative integer, not ${around}`);
    }
    const [begin, textBegin, textEnd, flags] = this.#record(this.errors[k], 'diagnostic');
    // Only the line the diagnostic points into, and the token's text, go to the module.
    const [line, column] = this.#position(begin);
    const lineStart = this.#starts[line - 1];
    const lineEnd = line < this.#starts.length ? this.#starts[line] - 1 : this.#bytes.length;
    const windowEnd = Math.max(lineEnd, textEnd);
    this.#put(lineStart, windowEnd, true, 'diagnostic');
    return rendered(wasm.xl_render_diagnostic(flags & KIND_MASK, (flags & ESCAPED) !== 0, textBegin - lineStart,
      textEnd - textBegin, textBegin - lineStart, line, column, windowEnd - lineStart, this.#name.length, around));
  }

  // The closing line of exprlex-dump --json, with -k's error count when going on.
  summary() {
    const at = reserve(this.#name.length, 'summary');
    heap().set(this.#name, at);
    return rendered(wasm.xl_render_summary(this.#name.length, this.ok, this.#bytes.length,
      this.#keepGoing ? this.errors.length : -1));
  }
}

// What exprlex-dump --json (with -k when keepGoing) says of text, named name
// in its diagnostics and closing line. A string is taken in its UTF-8 form:
// every offset, line and column counts bytes, as exprlex-dump's do.
export function dump(text, { keepGoing = false, name = 'input' } = {}) {
  if (typeof text !== 'string' && !isBytes(text)) throw textError('dump', 'text', text);
  if (typeof name !== 'string') throw new TypeError(`dump: name must be a string, not ${typeof name}`);
  return new Dump(text, Boolean(keepGoing), name);
}
