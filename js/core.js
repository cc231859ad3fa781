// The WebAssembly module and what the package's modules share: putting a text
// into the module's memory, collecting a scan's batches, and the token list.
const wasmUrl = new URL('./exprlex.wasm', import.meta.url);

let memory = null;
let heap8 = null;
let heap32 = null;
// The module's pool of short scans' records, and the block lists read them through.
let poolView = null;
let poolBlock = null;
// Views of the input buffer from its address to its end, as bytes and (in
// Node) as a Buffer, made when first needed after the buffer or the memory moved.
let inputView = null;
let inputUnits = null;

function refreshViews() {
  heap8 = new Uint8Array(memory.buffer);
  heap32 = new Uint32Array(memory.buffer);
  inputView = null;
  inputUnits = null;
  if (poolBlock !== null) refreshPool();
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

// The layout of a record, as the module says it writes them.
const layout = heap32.slice(wasm.xl_record_layout() >>> 2, (wasm.xl_record_layout() >>> 2) + 11);
export const RECORD = layout[0];
export const BEGIN = layout[1];
export const END = layout[2];
export const TEXT_BEGIN = layout[3];
export const TEXT_END = layout[4];
export const KIND = layout[5];
export const KIND_MASK = layout[6];
export const ESCAPED = layout[7];
const OWNED = layout[8];
export const FAILURE = layout[9];
const UNESCAPE = layout[10];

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
  // The buffer only grows, so a size it holds needs no call.
  if (size <= inputCapacity) return inputAt;
  // Offsets and sizes in the module are 32-bit.
  const at = size < 2 ** 32 ? wasm.xl_input(size) >>> 0 : 0;
  if (at === 0) {
    // The module let go of the buffer it had.
    inputCapacity = -1;
    throw new RangeError(`${who}: the text's ${size} bytes do not fit in the WebAssembly memory (4 GiB at most)`);
  }
  inputAt = at;
  inputCapacity = size;
  inputView = null;
  inputUnits = null;
  return at;
}

// The input buffer's address and the bytes it holds, as the module last gave them.
let inputAt = 0;
let inputCapacity = -1;

// The most code units that putText and putString copy by hand: a loop of
// charCodeAt, about 4 ns a unit on the sliced strings that split and slice
// make, beats the encoder's call (about 60 ns) and Node's UTF-16 copy with
// the module's narrowing (about 75) only up to about this length.
const shortText = 16;

function inputFor(size, who) {
  const at = reserve(size, who);
  // memory.buffer itself costs a call to read.
  inputView ??= new Uint8Array(heap8.buffer, at, inputCapacity);
  return inputView;
}

// Node's Buffer, whose UTF-16 write copies a string's code units as they are
// stored, many times faster than a loop could; null elsewhere.
const NodeBuffer = typeof globalThis.Buffer === 'function'
  && typeof globalThis.Buffer.prototype?.ucs2Write === 'function' ? globalThis.Buffer : null;

// What a scan of a narrow form returns for a token only the UTF-8 form gives.
const needsUtf8 = -2;

// The size in bytes of the text that putString last wrote.
let putSize = 0;

// Writes a string into the input buffer in the form that a scan of it reads,
// and returns the form as xl_scan's flags take it: its UTF-8 form when it is
// all ASCII; otherwise its narrow form, a byte a code unit (128 for each
// above 127), whose offsets are the string's own, where it can be made
// cheaply: by hand for a short string, and in the module from the code
// units that Node's Buffer copies, which the module narrows as it starts
// the scan; otherwise its UTF-8 form, mapped.
function putString(text, who) {
  const length = text.length;
  putSize = length;
  if (length <= shortText) {
    const at = reserve(length, who);
    const h = heap8;
    let high = 0;
    for (let i = 0; i < length; i++) {
      const c = text.charCodeAt(i);
      high |= c;
      h[at + i] = c < 0x80 ? c : 0x80;
    }
    return high >= 0x80 ? 32 : 0;
  }
  if (NodeBuffer === null) {
    const put = putLong(text, who);
    putSize = put.size;
    return put.map ? 1 : 0;
  }
  putUnits(text, who);
  return 128;
}

// Writes a string's code units into the input buffer after the room of its
// narrow form, 8-aligned, where the module looks for them (Node only).
function putUnits(text, who) {
  const length = text.length;
  const at = reserve(unitsAt(length) + 2 * length, who);
  inputUnits ??= NodeBuffer.from(heap8.buffer, at, inputCapacity);
  inputUnits.ucs2Write(text, unitsAt(length));
}

// Where the code units of a string of length units go in the input buffer,
// past its narrow form, so that the narrowing never overtakes them.
const unitsAt = (length) => (length + 7) & ~7;

// Writes a text into the input buffer: a string as UTF-8, a Uint8Array as it
// is. Returns its address, its size in bytes and whether its offsets need
// mapping to code units, which only a string with a character above 127 does.
export function putText(text, who, what = 'text') {
  if (typeof text === 'string') {
    const length = text.length;
    if (length <= shortText) {
      // A short text is encoded by hand, cheaper than a call of the encoder.
      const at = reserve(length * 3, who);
      const h = heap8;
      let i = 0;
      for (; i < length; i++) {
        const c = text.charCodeAt(i);
        if (c >= 0x80) break;
        h[at + i] = c;
      }
      if (i === length) return { at, size: length, map: false };
      return { at, size: encodeRest(text, i, h, at + i) - at, map: true };
    }
    return putLong(text, who);
  }
  if (isBytes(text)) {
    const at = reserve(text.length, who);
    heap8.set(text, at);
    return { at, size: text.length, map: false };
  }
  throw textError(who, what, text);
}

// Writes a string longer than shortText into the input buffer, as putText.
function putLong(text, who) {
  const length = text.length;
  // Three bytes hold a code unit's UTF-8 form, so one pass of the encoder
  // writes the whole text; it is all ASCII when it took a byte a unit.
  if (length < 2 ** 30) {
    const view = inputFor(length * 3, who);
    const { written } = encoder.encodeInto(text, view);
    return { at: view.byteOffset, size: written, map: written !== length };
  }
  // A text too long for that room: the bytes counted first.
  let view = inputFor(length, who);
  const done = encoder.encodeInto(text, view);
  if (done.read === length) return { at: view.byteOffset, size: done.written, map: done.written !== length };
  const size = encoder.encode(text).length;
  view = inputFor(size, who);
  encoder.encodeInto(text, view);
  return { at: view.byteOffset, size, map: true };
}

// Writes the UTF-8 form of a string from code unit i on at h[j], as
// TextEncoder does (a lone surrogate as U+FFFD), and returns where it ends.
function encodeRest(text, i, h, j) {
  const length = text.length;
  for (; i < length; i++) {
    let c = text.charCodeAt(i);
    if (c < 0x80) {
      h[j++] = c;
      continue;
    }
    if (c < 0x800) {
      h[j++] = 0xc0 | (c >> 6);
      h[j++] = 0x80 | (c & 0x3f);
      continue;
    }
    if ((c & 0xf800) === 0xd800) {
      const d = i + 1 < length ? text.charCodeAt(i + 1) : 0;
      if (c < 0xdc00 && (d & 0xfc00) === 0xdc00) {
        const p = 0x10000 + ((c - 0xd800) << 10) + (d - 0xdc00);
        h[j++] = 0xf0 | (p >> 18);
        h[j++] = 0x80 | ((p >> 12) & 0x3f);
        h[j++] = 0x80 | ((p >> 6) & 0x3f);
        h[j++] = 0x80 | (p & 0x3f);
        i++;
        continue;
      }
      c = 0xfffd;
    }
    h[j++] = 0xe0 | (c >> 12);
    h[j++] = 0x80 | ((c >> 6) & 0x3f);
    h[j++] = 0x80 | (c & 0x3f);
  }
  return j;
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

// Starts the scan of a text and fills its first batch, of records or (arrays)
// of the three arrays; its offsets count what the text's form counts, or
// bytes when placed, the text already in the input, says so. Options are the
// scanner's bits, from scanOptions. Returns the batch's token count.
function begin(text, who, stop, owned, arrays, placed, options) {
  const { size, map } = placed ?? putText(text, who);
  return wasm.xl_scan(size, (map ? 1 : 0) | (stop ? 2 : 0) | (owned ? 4 : 0) | (arrays ? 8 : 0), options, 0);
}

// The scanner's option bits of a scan's options object: comments, blanks.
export function scanOptions(options, who) {
  if (options === undefined) return 0;
  if (options === null || typeof options !== 'object' || Array.isArray(options)) {
    throw new TypeError(`${who}: options must be an object, not ${describe(options)}`);
  }
  let bits = 0;
  for (const [name, value] of Object.entries(options)) {
    const bit = name === 'comments' ? 1 : name === 'blanks' ? 2 : 0;
    if (bit === 0) throw new TypeError(`${who}: unknown option '${name}'; the options are comments and blanks`);
    if (value === undefined) continue;
    if (typeof value !== 'boolean') throw new TypeError(`${who}: option ${name} must be a boolean, not ${describe(value)}`);
    if (value) bits |= bit;
  }
  return bits;
}

// Every token of a text as records. A short text's are written into the
// module's pool, after the last short text's, and read there until the pool
// is full: then the pool's block is copied out for the lists that read it,
// and the pool starts again. A longer text's records are a chunk for each
// batch. With owned, the texts that the tokenizer owns (strings unescaped,
// an error at the end with its NUL).
export function scanRecords(text, who, stop = false, owned = false, placed = null, options = 0) {
  const string = typeof text === 'string';
  // An empty text has no token: the module is not asked.
  if ((string || isBytes(text)) && text.length === 0) {
    return new Run(text, string, noRecords, 0, null, 0, owned ? noTexts : null);
  }
  let size;
  let form;
  if (placed !== null) {
    size = placed.size;
    form = placed.map ? 1 : 0;
  } else if (string) {
    form = putString(text, who);
    size = putSize;
  } else {
    size = putText(text, who).size;
    form = 0;
  }
  const flags = (stop ? 2 : 0) | (owned ? 4 : 0);
  const run = recordsFrom(text, string, size, flags | form, options, who);
  // A token that only the UTF-8 form gives: the text in that form, which
  // the module writes from the code units still in the input past the
  // narrow form, for a long text; a short one is encoded here.
  if (run !== null) return run;
  const units = form === 128 && size > shortBytes ? utf8FromUnits(text) : 0;
  if (units !== 0) return recordsFrom(text, string, size, flags | 1 | units, options, who);
  const utf8 = putLong(text, who);
  return recordsFrom(text, string, utf8.size, flags | (utf8.map ? 1 : 0), options, who);
}

// The records of a text, its size bytes already in the input and the scan's
// flags as xl_scan takes them; null when the narrow form cannot give them.
function recordsFrom(text, string, size, flags, options, who) {
  const owned = (flags & 4) !== 0;
  if (size > shortBytes) return longRecords(text, string, size, flags, options, who);
  let base = poolUsed;
  let n = wasm.xl_scan(size, flags | 16, options, base);
  // The pool's room filled: the scan again into an empty pool, which holds a record a byte.
  if (n === ((poolFields - base) / RECORD | 0)) {
    retirePool();
    base = 0;
    n = wasm.xl_scan(size, flags | 16, options, 0);
  }
  if (n === needsUtf8) return null;
  if (n < 0) throw outOfMemory(who);
  poolUsed = base + n * RECORD;
  let ownedTexts = null;
  if (owned) {
    ownedTexts = noTexts;
    if (wasm.xl_owned_count() > 0) {
      ownedTexts = ownedFrom(poolBlock.records, base, n, 0, string, null, (flags & 1) === 0);
      unescapedFrom(poolBlock.records, base, n, 0, text, ownedTexts);
    }
  }
  return new Run(text, string, poolBlock, base, null, n, ownedTexts);
}

// The records of a text longer than shortBytes, its size bytes already in the input.
function longRecords(text, string, size, flags, options, who) {
  const owned = (flags & 4) !== 0;
  const chunks = [];
  let count = 0;
  let ownedTexts = null;
  for (let n = wasm.xl_scan(size, flags, options, 0); ; n = wasm.xl_fill(0)) {
    if (n === needsUtf8) return null;
    if (n < 0) throw outOfMemory(who);
    if (n === 0) break;
    checkCount(count + n, who);
    const chunk = copy(heap32, records, n * RECORD, Uint32Array, who);
    chunks.push(chunk);
    if (owned && wasm.xl_owned_count() > 0) {
      ownedTexts = ownedFrom(chunk, 0, n, count, string, ownedTexts, (flags & 1) === 0);
    }
    count += n;
    if (n < batchSize) break;
  }
  // A tokenizer's list has owned tokens, texts of their own or not.
  if (owned) ownedTexts ??= noTexts;
  if (chunks.length === 0) return new Run(text, string, noRecords, 0, null, 0, ownedTexts);
  return new Run(text, string, { records: chunks[0] }, 0, chunks, count, ownedTexts);
}

// The owned texts in the arena of the n records of a batch from field base
// of rec, its first token token number first, added to texts (a new map
// when null). With units, the texts' bounds count the code units of the
// arena decoded whole, which is decoded once.
function ownedFrom(rec, base, n, first, string, texts, units) {
  const arena = wasm.xl_arena() >>> 0;
  const size = wasm.xl_arena_size();
  const out = texts ?? new Map();
  if (size === 0) return out;
  const whole = string && units ? decoder.decode(heap8.subarray(arena, arena + size)) : null;
  for (let k = 0; k < n; k++) {
    const r = base + k * RECORD;
    if ((rec[r + KIND] & OWNED) === 0) continue;
    const from = rec[r + TEXT_BEGIN];
    const to = rec[r + TEXT_END];
    if (whole !== null) {
      out.set(first + k, whole.slice(from, to));
      continue;
    }
    const bytes = heap8.subarray(arena + from, arena + to);
    out.set(first + k, string ? decoder.decode(bytes) : bytes.slice());
  }
  return out;
}

// The owned texts that a string's narrow form leaves to resolve, of records
// as ownedFrom takes them, added to texts: the strings' escapes resolved
// from their own characters. They are put into the input, so only after the scan.
function unescapedFrom(rec, base, n, first, source, texts) {
  for (let k = 0; k < n; k++) {
    const r = base + k * RECORD;
    if ((rec[r + KIND] & UNESCAPE) !== 0) {
      texts.set(first + k, unescapeText(source.slice(rec[r + TEXT_BEGIN], rec[r + TEXT_END]), 'tokenize'));
    }
  }
}

// The longest text, in bytes, whose records go to the pool.
const shortBytes = wasm.xl_pool_text_limit();
// The pool in the module's memory, of records in 16-bit fields, and the
// block that lists read it through: the pool itself while it is being
// filled, a copy of it once it is full.
const poolFields = wasm.xl_pool_fields();
const poolAddress = wasm.xl_pool();
poolView = new Uint16Array(memory.buffer, poolAddress, poolFields);
poolBlock = { records: poolView };
let poolUsed = 0;
const noRecords = { records: new Uint32Array(0) };

// The views of the pool, when the memory grew.
function refreshPool() {
  poolView = new Uint16Array(memory.buffer, poolAddress, poolFields);
  poolBlock.records = poolView;
}

// Copies the pool's records out for the lists that read them, and starts it again.
function retirePool() {
  poolBlock.records = poolView.slice(0, poolUsed);
  poolBlock = { records: poolView };
  poolUsed = 0;
}

// A scan's records and what its tokens are cut from: the first batch's in
// block.records from word base, each batch's in chunks when there are more.
class Run {
  constructor(source, string, block, base, chunks, count, ownedTexts) {
    this.source = source;
    this.string = string;
    this.block = block;
    this.base = base;
    this.chunks = chunks;
    this.count = count;
    this.ownedTexts = ownedTexts;
    // A plain Uint8Array's buffer and place there, which its tokens' views
    // are made on directly (at about half a subarray's cost); null for a
    // string and for a subclass, such as Node's Buffer, whose subarray gives its own class.
    const plain = !string && Object.getPrototypeOf(source) === Uint8Array.prototype;
    this.buffer = plain ? source.buffer : null;
    this.byteOffset = plain ? source.byteOffset : 0;
  }
}

// The view of bytes first to last of a scan's bytes, as subarray cuts it.
const bytesView = (run, first, last) => (run.buffer !== null
  ? new Uint8Array(run.buffer, run.byteOffset + first, last - first) : run.source.subarray(first, last));

// The owned texts of a tokenizer's list that has none, never added to.
const noTexts = new Map();

// The records holding token i of a scan, and where its record starts there.
function recordsOf(run, i) {
  return i < batchSize ? run.block.records : run.chunks[i >>> chunkShift];
}
const recordAt = (run, i) => (i < batchSize ? run.base + i * RECORD : (i & (batchSize - 1)) * RECORD);

// Field f of record i of a scan: BEGIN, END, TEXT_BEGIN, TEXT_END or KIND
// (the kind and its flags).
export const field = (run, i, f) => recordsOf(run, i)[recordAt(run, i) + f];

// A copy of length entries of a view from index at, or a RangeError.
function copy(view, at, length, Type, who) {
  const out = allocate(Type, length, who);
  out.set(view.subarray(at, at + length));
  return out;
}

// The arrays of a text with no token: empty, so that freezing them leaves
// nothing to change, and one set serves every call.
const noArrays = [Object.freeze(new Uint8Array(0)), Object.freeze(new Uint32Array(0)), Object.freeze(new Uint32Array(0))];

// Every token of a text as the three arrays of scanArrays, in bytes.
export function scanColumns(text, who, options = 0) {
  let n;
  const units = typeof text === 'string' && text.length > shortBytes && text.length < 2 ** 30 && NodeBuffer !== null
    ? utf8FromUnits(text) : 0;
  if (units !== 0) {
    putUnits(text, who);
    n = wasm.xl_scan(text.length, 8 | units, options, 0);
  } else {
    n = begin(text, who, false, false, true, null, options);
  }
  const batches = [];
  let count = 0;
  for (;; n = wasm.xl_fill(1)) {
    if (n === 0) break;
    checkCount(count + n, who);
    if (n < batchSize && count === 0) {
      // The one batch of a short text, copied out with no room made first.
      return { count: n, kinds: heap8.slice(kindsAt, kindsAt + n), offsets: heap32.slice(offsetsAt, offsetsAt + n),
        lengths: heap32.slice(lengthsAt, lengthsAt + n) };
    }
    batches.push([copy(heap8, kindsAt, n, Uint8Array, who), copy(heap32, offsetsAt, n, Uint32Array, who),
      copy(heap32, lengthsAt, n, Uint32Array, who)]);
    count += n;
    if (n < batchSize) break;
  }
  if (count === 0) return { count: 0, kinds: noArrays[0], offsets: noArrays[1], lengths: noArrays[2] };
  const join = (k, Type) => {
    if (batches.length === 1) return batches[0][k];
    const all = allocate(Type, count, who);
    batches.forEach((b, i) => all.set(b[k], i * batchSize));
    return all;
  };
  return { count, kinds: join(0, Uint8Array), offsets: join(1, Uint32Array), lengths: join(2, Uint32Array) };
}

// How the UTF-8 form of a string longer than shortBytes is best written,
// by 256 of its code units spread evenly over it: as xl_scan's flags for
// the module to write it from the units (64 and 128, and 256 for its way
// for many units of two bytes), faster than the encoder for a text with
// characters above U+007F, if not one in ten units or more of three bytes
// or more; 0 for the encoder, which copies ASCII faster.
function utf8FromUnits(text) {
  const length = text.length;
  const step = Math.floor(length / 256);
  let wide = 0;
  let wider = 0;
  for (let i = step >> 1; i < length; i += step) {
    const c = text.charCodeAt(i);
    if (c >= 0x80) wide++;
    if (c >= 0x800) wider++;
  }
  if (wide === 0 || wider >= 26) return 0;
  // The way for many two-byte characters: one a 32 units or more, at least half of them of two bytes.
  return 64 | 128 | (wide >= 8 && 2 * (wide - wider) >= wide ? 256 : 0);
}

// The start of every line of a text, in what the text's form counts, or in
// bytes when placed, the text already in the input, says so.
export function lineStarts(text, who, placed = null) {
  const { size, map } = placed ?? putText(text, who);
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

// The line (1-based) of an offset among the sorted starts of the lines: the
// last line that starts at or before it.
export function lineOf(starts, offset) {
  let lo = 1;
  let hi = starts.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (starts[mid] <= offset) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// A string's body with its escapes resolved, as the C++ unescape does.
export function unescapeText(raw, who = 'unescape') {
  const { at, size } = putText(raw, who, 'raw');
  const end = at + (wasm.xl_unescape(size) >>> 0);
  const bytes = heap8.subarray(at, end);
  return typeof raw === 'string' ? decoder.decode(bytes) : bytes.slice();
}

// Whether each kind code is a failure's, from the library's messages.
const failures = Uint8Array.from({ length: KIND_MASK + 1 }, (_, code) => heap8[wasm.xl_error_message(code)] !== 0);

// A token as scan gives it: its value is its text with a string's escapes resolved.
export class Token {
  constructor(kind, text, offset, end, escaped) {
    this.kind = kind;
    this.text = text;
    this.offset = offset;
    this.end = end;
    this.escaped = escaped;
  }

  get value() {
    return this.escaped ? unescapeText(this.text, 'value') : this.text;
  }

  get isFailure() {
    return failures[this.kind] === 1;
  }
}

// A token as tokenize gives it, whose text is its value already.
class OwnedToken extends Token {
  get value() {
    return this.text;
  }
}
// Shown as any other token is.
Object.defineProperty(OwnedToken, 'name', { value: 'Token' });

const inspectSymbol = Symbol.for('nodejs.util.inspect.custom');

// The tokens of a scan: iterable, with their count and each one by its index.
// Every token read is a new object.
export class Tokens {
  #run;

  constructor(run) {
    this.#run = run;
  }

  get length() {
    return this.#run.count;
  }

  // The token at index i, counted from the end when negative, as Array's at.
  at(i) {
    const run = this.#run;
    let k = Math.trunc(Number(i)) || 0;
    if (k < 0) k += run.count;
    if (k < 0 || k >= run.count) return undefined;
    const rec = recordsOf(run, k);
    const r = recordAt(run, k);
    if (run.ownedTexts !== null) return ownedToken(rec, r, k, run);
    return run.string ? stringToken(rec, r, run.source) : bytesToken(rec, r, run);
  }

  [Symbol.iterator]() {
    return new TokenIterator(this.#run);
  }

  // JSON.stringify writes the tokens as an array.
  toJSON() {
    return Array.from(this);
  }

  // Node's util.inspect (and console.log) shows the tokens, as many as it shows of an array.
  [inspectSymbol](depth, options, inspect) {
    const count = this.#run.count;
    const limit = Math.min(count, options?.maxArrayLength ?? 100);
    const shown = Array.from({ length: limit }, (_, i) => this.at(i));
    if (typeof inspect !== 'function') return shown;
    const more = count - limit;
    if (more > 0) shown.push({ [inspectSymbol]: () => `... ${more} more tokens` });
    return `Tokens(${count}) ${inspect(shown, { ...options, maxArrayLength: limit + 1 })}`;
  }
}

// The one-character strings of ASCII, made once: most operators' texts.
const oneCharacter = Array.from({ length: 128 }, (_, c) => String.fromCharCode(c));

// The token of record r of a scan of a string, a new object.
function stringToken(rec, r, source) {
  const flags = rec[r + KIND];
  const first = rec[r + TEXT_BEGIN];
  const last = rec[r + TEXT_END];
  const text = last - first === 1 ? oneCharacter[source.charCodeAt(first)] ?? source[first] : source.slice(first, last);
  return new Token(flags & KIND_MASK, text, rec[r + BEGIN], rec[r + END], (flags & ESCAPED) !== 0);
}

// The token of record r of a scan of bytes, its text a view of them.
function bytesToken(rec, r, run) {
  const flags = rec[r + KIND];
  return new Token(flags & KIND_MASK, bytesView(run, rec[r + TEXT_BEGIN], rec[r + TEXT_END]), rec[r + BEGIN],
    rec[r + END], (flags & ESCAPED) !== 0);
}

// Token i of a tokenizer's list, whose owned texts are kept apart.
function ownedToken(rec, r, i, run) {
  const source = run.source;
  const flags = rec[r + KIND];
  const first = rec[r + TEXT_BEGIN];
  const last = rec[r + TEXT_END];
  let text;
  if ((flags & (OWNED | UNESCAPE)) !== 0) text = run.ownedTexts.get(i);
  else if (!run.string) text = bytesView(run, first, last);
  else text = last - first === 1 ? oneCharacter[source.charCodeAt(first)] ?? source[first] : source.slice(first, last);
  return new OwnedToken(flags & KIND_MASK, text, rec[r + BEGIN], rec[r + END], (flags & ESCAPED) !== 0);
}

// Walks a scan's tokens record by record, chunk after chunk. One class for
// every kind of list, so that a loop over lists of strings and of bytes
// sees one shape. A short text's records are found anew for each token,
// since a scan made during the walk may copy the pool's block out.
class TokenIterator {
  constructor(run) {
    this.run = run;
    this.source = run.source;
    this.string = run.string;
    this.owned = run.ownedTexts !== null;
    this.count = run.count;
    this.i = 0;
    // The chunk being walked, of a list with chunks, which never change.
    this.rec = run.block.records;
  }

  [Symbol.iterator]() {
    return this;
  }

  // One object made at one place, which the compiler can leave out when the loop is compiled with this.
  next() {
    const i = this.i;
    const done = i >= this.count;
    let value;
    if (!done) {
      this.i = i + 1;
      const run = this.run;
      let rec;
      let r;
      if (run.chunks === null) {
        rec = run.block.records;
        r = run.base + i * RECORD;
      } else {
        const k = i & (batchSize - 1);
        if (k === 0) this.rec = run.chunks[i >>> chunkShift];
        rec = this.rec;
        r = k * RECORD;
      }
      if (this.owned) value = ownedToken(rec, r, i, run);
      else value = this.string ? stringToken(rec, r, this.source) : bytesToken(rec, r, run);
    }
    return { value, done };
  }
}
