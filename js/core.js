// The WebAssembly module and what the package's modules share: putting a text
// into the module's memory, collecting a scan's batches, and the token list.
const wasmUrl = new URL('./exprlex.wasm', import.meta.url);

let memory = null;
let heap8 = null;
let heap32 = null;

function refreshViews() {
  heap8 = new Uint8Array(memory.buffer);
  heap32 = new Uint32Array(memory.buffer);
}

// The module says when its memory grew, which leaves the old views of it
// empty. It stops only where C++ would throw, which, with no exceptions
// compiled in, only a failed allocation does.
const imports = {
  env: { emscripten_notify_memory_growth: refreshViews },
  wasi_snapshot_preview1: {
    proc_exit() {
      throw new RangeError('exprlex: the WebAssembly memory cannot hold what this text needs');
    },
  },
};

async function instantiate() {
  if (wasmUrl.protocol === 'file:' && typeof process === 'object' && process.versions?.node) {
    const { readFile } = await import('node:fs/promises');
    return WebAssembly.instantiate(await readFile(wasmUrl), imports);
  }
  if (typeof WebAssembly.instantiateStreaming === 'function') {
    try {
      return await WebAssembly.instantiateStreaming(fetch(wasmUrl), imports);
    } catch (err) {
      // A server that sends the module with another type than application/wasm.
      if (!(err instanceof TypeError)) throw err;
    }
  }
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`exprlex: cannot load ${wasmUrl}: ${response.status}`);
  return WebAssembly.instantiate(await response.arrayBuffer(), imports);
}

const { instance } = await instantiate();
export const wasm = instance.exports;
memory = wasm.memory;
refreshViews();
wasm._initialize();

export const batchSize = wasm.xl_batch_size();
// A batch is a power of two of tokens, so that an index splits into chunk and place by bits.
const chunkShift = Math.log2(batchSize);
const records = wasm.xl_records() >>> 2;
const offsetsAt = wasm.xl_offsets() >>> 2;
const lengthsAt = wasm.xl_lengths() >>> 2;
const kindsAt = wasm.xl_kinds();

// Fields of a record, as the module writes them.
const RECORD = 5;
export const ESCAPED = 1 << 8;
const OWNED = 1 << 9;
export const FAILURE = 1 << 10;

// The most tokens, or lines, one call hands out, 2^28 (5 GiB of records):
// a text can have a token per byte, and far more tokens than that would have
// the process killed for memory rather than get a RangeError that says why.
// EXPRLEX_MAX_TOKENS sets another number in Node.
const fromEnvironment = Number(globalThis.process?.env?.EXPRLEX_MAX_TOKENS);
export const maxTokens = Number.isInteger(fromEnvironment) && fromEnvironment > 0 ? fromEnvironment : 2 ** 28;

function checkCount(count, who, what = 'tokens') {
  if (count > maxTokens) {
    throw new RangeError(`${who}: the text has more than ${maxTokens} ${what}, the most one call hands out`);
  }
}

const encoder = new TextEncoder();
export const decoder = new TextDecoder();

export const heap = () => heap8;

// The NUL-ended text the module keeps at ptr, all ASCII.
export function cString(ptr) {
  const end = heap8.indexOf(0, ptr);
  return decoder.decode(heap8.subarray(ptr, end));
}

// How an argument is named in an error message: its type, or its class.
export function describe(x) {
  if (x === null) return 'null';
  if (Array.isArray(x)) return 'an array';
  if (typeof x !== 'object') return typeof x;
  const name = x.constructor?.name;
  return name && name !== 'Object' ? name : 'an object';
}

// A Uint8Array, a Node Buffer among them, from this realm or another.
export const isBytes = (x) => x instanceof Uint8Array
  || (ArrayBuffer.isView(x) && Object.prototype.toString.call(x) === '[object Uint8Array]');

export function textError(who, what, x) {
  return new TypeError(`${who}: ${what} must be a string or a Uint8Array, not ${describe(x)}`);
}

// The input buffer, room for size bytes at its address; a RangeError when
// the module's memory cannot hold them.
export function reserve(size, who) {
  // Offsets and sizes in the module are 32-bit.
  const at = size < 2 ** 32 ? wasm.xl_input(size) >>> 0 : 0;
  if (at === 0) {
    throw new RangeError(`${who}: the text's ${size} bytes do not fit in the WebAssembly memory (4 GiB at most)`);
  }
  return at;
}

// The number of bytes of a string's UTF-8 form, as TextEncoder writes it.
function utf8Size(s) {
  let n = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length && (s.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      n += 4;
      i++;
    } else n += 3;
  }
  return n;
}

// Writes a text into the input buffer: a string as UTF-8, a Uint8Array as it
// is. Returns its address, its size in bytes and whether its offsets need
// mapping to code units, which only a string with a character above 127 does.
export function putText(text, who, what = 'text') {
  if (typeof text === 'string') {
    let size = text.length;
    let at = reserve(size, who);
    // As many bytes as code units hold the text exactly when it is all ASCII.
    const done = encoder.encodeInto(text, heap8.subarray(at, at + size));
    if (done.read === text.length) return { at, size, map: false };
    size = utf8Size(text);
    at = reserve(size, who);
    encoder.encodeInto(text, heap8.subarray(at, at + size));
    return { at, size, map: true };
  }
  if (isBytes(text)) {
    const at = reserve(text.length, who);
    heap8.set(text, at);
    return { at, size: text.length, map: false };
  }
  throw textError(who, what, text);
}

// A typed array of the given length, or a RangeError naming who needed it.
export function allocate(Type, length, who) {
  try {
    return new Type(length);
  } catch {
    throw new RangeError(`${who}: no memory for the tokens of this text (${length} entries)`);
  }
}

const outOfMemory = (who) => new RangeError(`${who}: a token of this text does not fit in the WebAssembly memory`);

// Starts the scan of a text; its offsets count what the text's form counts.
function begin(text, who, stop, owned) {
  const { size, map } = putText(text, who);
  wasm.xl_begin(size, map ? 1 : 0, stop ? 1 : 0, owned ? 1 : 0);
}

// Every token of a text as records, a batch to a chunk, with the texts that
// the tokenizer owns (strings unescaped, an error at the end with its NUL)
// when owned is set. Chunks of one batch each leave no large block to grow.
export function scanRecords(text, who, { stop = false, owned = false } = {}) {
  begin(text, who, stop, owned);
  const chunks = [];
  let count = 0;
  let ownedTexts = null;
  const string = typeof text === 'string';
  for (;;) {
    const n = wasm.xl_fill(0);
    if (n < 0) throw outOfMemory(who);
    if (n === 0) break;
    checkCount(count + n, who);
    const chunk = copy(heap32, records, n * RECORD, Uint32Array, who);
    chunks.push(chunk);
    if (owned && wasm.xl_arena_size() > 0) {
      ownedTexts ??= new Map();
      const arena = wasm.xl_arena() >>> 0;
      for (let k = 0; k < n; k++) {
        const r = k * RECORD;
        if ((chunk[r + 4] & OWNED) === 0) continue;
        const bytes = heap8.subarray(arena + chunk[r + 2], arena + chunk[r + 3]);
        ownedTexts.set(count + k, string ? decoder.decode(bytes) : bytes.slice());
      }
    }
    count += n;
    if (n < batchSize) break;
  }
  return { source: text, string, chunks, count, ownedTexts };
}

// Field f of record i of a scan: 0 source begin, 1 source end, 2 text begin,
// 3 text end, 4 kind and flags.
export const field = (run, i, f) => run.chunks[i >>> chunkShift][(i & (batchSize - 1)) * RECORD + f];

// A copy of length entries of a view from index at, or a RangeError.
function copy(view, at, length, Type, who) {
  const out = allocate(Type, length, who);
  out.set(view.subarray(at, at + length));
  return out;
}

// Every token of a text as the three arrays of scanArrays, in bytes.
export function scanColumns(text, who) {
  begin(text, who, false, false);
  const batches = [];
  let count = 0;
  for (;;) {
    const n = wasm.xl_fill(1);
    if (n === 0) break;
    checkCount(count + n, who);
    batches.push([copy(heap8, kindsAt, n, Uint8Array, who), copy(heap32, offsetsAt, n, Uint32Array, who),
      copy(heap32, lengthsAt, n, Uint32Array, who)]);
    count += n;
    if (n < batchSize) break;
  }
  const join = (k, Type) => {
    if (batches.length === 1) return batches[0][k];
    const all = allocate(Type, count, who);
    batches.forEach((b, i) => all.set(b[k], i * batchSize));
    return all;
  };
  return { count, kinds: join(0, Uint8Array), offsets: join(1, Uint32Array), lengths: join(2, Uint32Array) };
}

// The start of every line of a text, in what the text's form counts.
export function lineStarts(text, who) {
  const { size, map } = putText(text, who);
  const count = wasm.xl_lines_begin(size, map ? 1 : 0) >>> 0;
  if (count === 0) throw new RangeError(`${who}: no memory for the line index of this text`);
  try {
    checkCount(count, who, 'lines');
    const starts = allocate(Uint32Array, count, who);
    for (let first = 0; first < count;) {
      const n = wasm.xl_lines_fill(first);
      starts.set(heap32.subarray(offsetsAt, offsetsAt + n), first);
      first += n;
    }
    return starts;
  } finally {
    wasm.xl_lines_end();
  }
}

// The tokens of a scan: iterable, with their count and each one by its index.
// Every token read is a new plain object.
export class Tokens {
  #source;
  #string;
  #chunks;
  #count;
  #ownedTexts;

  constructor(scan) {
    this.#source = scan.source;
    this.#string = scan.string;
    this.#chunks = scan.chunks;
    this.#count = scan.count;
    this.#ownedTexts = scan.ownedTexts;
  }

  get length() {
    return this.#count;
  }

  // The token at index i, counted from the end when negative, as Array's at.
  at(i) {
    let k = Math.trunc(Number(i)) || 0;
    if (k < 0) k += this.#count;
    if (k < 0 || k >= this.#count) return undefined;
    return this.#token(this.#chunks[k >>> chunkShift], (k & (batchSize - 1)) * RECORD, k);
  }

  #token(rec, r, i) {
    return makeToken(rec, r, i, this.#source, this.#string, this.#ownedTexts);
  }

  [Symbol.iterator]() {
    return new TokenIterator(this.#chunks, this.#count, this.#source, this.#string, this.#ownedTexts);
  }
}

// The one-character strings of ASCII, made once: most operators' texts.
const oneCharacter = Array.from({ length: 128 }, (_, c) => String.fromCharCode(c));

// The token of record r of a chunk, a new plain object.
function makeToken(rec, r, i, source, string, ownedTexts) {
  const flags = rec[r + 4];
  const first = rec[r + 2];
  const last = rec[r + 3];
  let text;
  if ((flags & OWNED) !== 0) text = ownedTexts.get(i);
  else if (!string) text = source.subarray(first, last);
  else if (last - first === 1) text = oneCharacter[source.charCodeAt(first)] ?? source[first];
  else text = source.slice(first, last);
  return { kind: flags & 0xff, text, offset: rec[r], end: rec[r + 1], escaped: (flags & ESCAPED) !== 0 };
}

// Walks a scan's tokens chunk by chunk, each record at a step of its own.
class TokenIterator {
  constructor(chunks, count, source, string, ownedTexts) {
    this.chunks = chunks;
    this.count = count;
    this.source = source;
    this.string = string;
    this.ownedTexts = ownedTexts;
    this.i = 0;
    this.rec = chunks[0];
    this.r = 0;
  }

  [Symbol.iterator]() {
    return this;
  }

  next() {
    const i = this.i;
    if (i >= this.count) return { value: undefined, done: true };
    let r = this.r;
    if (r === batchSize * RECORD) {
      this.rec = this.chunks[i >>> chunkShift];
      r = 0;
    }
    this.i = i + 1;
    this.r = r + RECORD;
    const value = makeToken(this.rec, r, i, this.source, this.string, this.ownedTexts);
    return { value, done: false };
  }
}
