// exprlex for CodeMirror 6: the text's tokens, lexed by the library with comments and blanks, kept
// in the editor's state and re-lexed only where an edit can change them; highlighting by kind
// family through the editor's highlight style, diagnostics for error tokens, and a hover tooltip.
import { StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, hoverTooltip } from '@codemirror/view';
import { HighlightStyle, highlightingFor, syntaxHighlighting } from '@codemirror/language';
import { linter } from '@codemirror/lint';
import { tags } from '@lezer/highlight';
import { Kind, errorMessage, kindFamily, kindName, scanArrays, unescape } from './index.js';

// How far past a token's end the scanner may look to decide it; tokens that end this far before
// an edit are the same after it.
const LOOKAHEAD = 16;
// The first stretch past an edit lexed again, doubled until the old tokens are met again.
const FIRST_STRETCH = 1024;

const BLANK = Kind.blank;
const families = Array.from({ length: 256 }, (_, code) => kindFamily(code));
const failures = Uint8Array.from(families, (f) => (f === 'error' ? 1 : 0));

/** The highlight tag each family of kinds is styled by. */
export const familyTags = Object.freeze({
  operator: tags.operator,
  symbol: tags.variableName,
  number: tags.number,
  string: tags.string,
  comment: tags.comment,
  error: tags.invalid,
});

const isAscii = (text) => !/[^\x00-\x7f]/.test(text);

// The length in UTF-8 bytes of the character starting with code point c.
const utf8Length = (c) => (c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4);

// The tokens of text, comments and blanks among them: their kinds and their starts in UTF-16
// units, which tile the text. A character lexed as several tokens (an unrecognised character's
// bytes, one error each) keeps the first of them.
function lexText(text) {
  const { count, kinds, offsets } = scanArrays(text, { comments: true, blanks: true });
  if (isAscii(text)) return { count, kinds, starts: Int32Array.from(offsets) };
  const outKinds = new Uint8Array(count);
  const outStarts = new Int32Array(count);
  let n = 0;
  let unit = 0;
  let byte = 0;
  for (let i = 0; i < count; i++) {
    const at = offsets[i];
    while (byte < at) {
      const c = text.codePointAt(unit);
      byte += utf8Length(c);
      unit += c > 0xffff ? 2 : 1;
    }
    if (byte > at) continue;
    outKinds[n] = kinds[i];
    outStarts[n] = unit;
    n++;
  }
  return { count: n, kinds: outKinds.subarray(0, n), starts: outStarts.subarray(0, n) };
}

// The last i in [lo, hi) with array[i] <= value, or lo - 1.
function lastAtMost(array, lo, hi, value) {
  let a = lo;
  let b = hi;
  while (a < b) {
    const mid = (a + b) >>> 1;
    if (array[mid] <= value) a = mid + 1;
    else b = mid;
  }
  return a - 1;
}

// Tokens per chunk of the token list: an edit copies a chunk or two of it, never the whole list.
const CHUNK = 1024;

// Chunks of the first count tokens, of as even sizes as CHUNK allows, pushed to chunks and their
// starts to pos; a chunk's starts are relative to its own, so that an edit keeps later chunks.
function chunksOf(kinds, starts, count, chunks, pos) {
  const pieces = Math.ceil(count / CHUNK);
  for (let p = 0; p < pieces; p++) {
    const i = Math.floor((p * count) / pieces);
    const n = Math.floor(((p + 1) * count) / pieces) - i;
    const rel = new Int32Array(n);
    for (let k = 0; k < n; k++) rel[k] = starts[i + k] - starts[i];
    chunks.push({ kinds: kinds.slice(i, i + n), starts: rel });
    pos.push(starts[i]);
  }
}

/** The tokens of a document: kind codes and UTF-16 starts, token i spanning from(i) to to(i). */
export class ExprlexTokens {
  // chunks: { kinds, starts relative to pos[c] }; pos and first: each chunk's start in the text and
  // its first token's index; changedFrom and changedTo: the stretch the last edit lexed again.
  constructor(chunks, pos, length, changedFrom = 0, changedTo = length) {
    this.chunks = chunks;
    this.pos = pos;
    this.first = new Int32Array(chunks.length + 1);
    for (let c = 0; c < chunks.length; c++) this.first[c + 1] = this.first[c] + chunks[c].kinds.length;
    this.count = this.first[chunks.length];
    this.length = length;
    this.changedFrom = changedFrom;
    this.changedTo = changedTo;
    this.hint = 0;
  }

  static of(text) {
    const { count, kinds, starts } = lexText(text);
    const chunks = [];
    const pos = [];
    chunksOf(kinds, starts, count, chunks, pos);
    return new ExprlexTokens(chunks, Int32Array.from(pos), text.length);
  }

  // The chunk that holds token i, looked for first where the last look found one.
  chunkOf(i) {
    const c = this.hint;
    if (i >= this.first[c] && i < this.first[c + 1]) return c;
    this.hint = lastAtMost(this.first, 0, this.chunks.length, i);
    return this.hint;
  }

  kind(i) {
    const c = this.chunkOf(i);
    return this.chunks[c].kinds[i - this.first[c]];
  }

  from(i) {
    const c = this.chunkOf(i);
    return this.pos[c] + this.chunks[c].starts[i - this.first[c]];
  }

  to(i) {
    return i + 1 < this.count ? this.from(i + 1) : this.length;
  }

  // The last token that starts at or before pos, or -1.
  startingBy(pos) {
    if (this.count === 0 || pos < 0) return -1;
    const c = lastAtMost(this.pos, 0, this.chunks.length, pos);
    const { starts } = this.chunks[c];
    return this.first[c] + lastAtMost(starts, 0, starts.length, pos - this.pos[c]);
  }

  /** The index of the token that holds position pos, or -1 past the end. */
  indexAt(pos) {
    if (pos < 0 || pos >= this.length) return -1;
    return this.startingBy(pos);
  }

  // The tokens of the document after changes, lexed again only from a token that ends well
  // before the first change up to where the new tokens meet the old ones again.
  apply(changes, doc) {
    let fromA = Infinity;
    let toA = -1;
    let toB = -1;
    changes.iterChangedRanges((fa, ta, fb, tb) => {
      fromA = Math.min(fromA, fa);
      toA = Math.max(toA, ta);
      toB = Math.max(toB, tb);
    });
    if (toA < 0) return this;
    const length = doc.length;
    const delta = length - this.length;
    const restart = Math.max(0, this.startingBy(fromA - LOOKAHEAD));
    const start = this.count > 0 ? this.from(restart) : 0;
    for (let stretch = FIRST_STRETCH; ; stretch *= 2) {
      const end = Math.min(length, toB + stretch);
      const lexed = lexText(doc.sliceString(start, end));
      const whole = end === length;
      // The first new token past the change that starts where an old one did, its text unchanged
      // from there on; near the stretch's end a token may be cut short.
      let j = lexed.count;
      let q = this.count;
      if (!whole) {
        j = -1;
        for (let k = lastAtMost(lexed.starts, 0, lexed.count, toB - start) + 1; k < lexed.count; k++) {
          const at = start + lexed.starts[k];
          if (at > end - LOOKAHEAD) break;
          const old = this.startingBy(at - delta);
          if (old >= restart && this.from(old) === at - delta) {
            j = k;
            q = old;
            break;
          }
        }
        if (j < 0) continue;
      }
      return this.splice(restart, q, lexed, j, start, delta, length);
    }
  }

  // These tokens with those from restart up to q replaced by the first j lexed ones, which start
  // at start; the tokens from q on move by delta.
  splice(restart, q, lexed, j, start, delta, length) {
    const n = this.chunks.length;
    const ca = n > 0 ? this.chunkOf(restart) : 0;
    const cb = q < this.count ? this.chunkOf(q) : n - 1;
    const head = restart - (n > 0 ? this.first[ca] : 0);
    const tail = n > 0 ? this.first[cb + 1] - q : 0;
    // The tokens of the chunks from ca to cb that change, with their starts in the new text.
    const size = head + j + tail;
    const kinds = new Uint8Array(size);
    const starts = new Int32Array(size);
    let o = 0;
    for (let i = restart - head; i < restart; i++, o++) {
      kinds[o] = this.kind(i);
      starts[o] = this.from(i);
    }
    kinds.set(lexed.kinds.subarray(0, j), o);
    for (let k = 0; k < j; k++, o++) starts[o] = start + lexed.starts[k];
    for (let i = q; i < q + tail; i++, o++) {
      kinds[o] = this.kind(i);
      starts[o] = this.from(i) + delta;
    }
    const chunks = this.chunks.slice(0, ca);
    const pos = Array.from(this.pos.subarray(0, ca));
    chunksOf(kinds, starts, size, chunks, pos);
    for (let c = cb + 1; c < n; c++) {
      chunks.push(this.chunks[c]);
      pos.push(this.pos[c] + delta);
    }
    const changedTo = j < lexed.count ? start + lexed.starts[j] : length;
    return new ExprlexTokens(chunks, Int32Array.from(pos), length, start, changedTo);
  }
}

/** The state field that holds the document's tokens. */
export const exprlexTokens = StateField.define({
  create: (state) => ExprlexTokens.of(state.doc.toString()),
  update: (tokens, tr) => (tr.docChanged ? tokens.apply(tr.changes, tr.newDoc) : tokens),
});

/** The tokens of a state, lexed if the state has no exprlex field. */
export function tokensOf(state) {
  return state.field(exprlexTokens, false) ?? ExprlexTokens.of(state.doc.toString());
}

/** The token at pos: its kind, name, family and span; null past the end. */
export function tokenAt(state, pos, side = 1) {
  const tokens = tokensOf(state);
  let i = tokens.indexAt(pos);
  if (side < 0 && i > 0 && tokens.from(i) === pos) i -= 1;
  else if (i < 0 && side < 0 && pos === tokens.length) i = tokens.count - 1;
  if (i < 0) return null;
  const kind = tokens.kind(i);
  return { kind, name: kindName(kind), family: families[kind], from: tokens.from(i), to: tokens.to(i) };
}

// The classes of each family: its own, and the one the editor's highlight style gives its tag.
function familyClasses(state) {
  const classes = {};
  for (const [family, tag] of Object.entries(familyTags)) {
    const styled = highlightingFor(state, [tag]);
    classes[family] = `cm-exprlex-${family}${styled ? ` ${styled}` : ''}`;
  }
  return classes;
}

// One mark per kind and classes, the same object in every update, so that the editor finds the
// marks an edit did not touch unchanged at a glance.
const markCache = new Map();

function markFor(kind, classes) {
  const key = `${kind} ${classes}`;
  let mark = markCache.get(key);
  if (mark === undefined) {
    mark = Decoration.mark({ class: classes, attributes: { 'data-kind': String(kind) } });
    markCache.set(key, mark);
  }
  return mark;
}

// Adds to out the marks of the tokens that meet from..to and start in lo..hi, blanks left alone.
function markTokens(tokens, classes, from, to, lo, hi, out) {
  const first = tokens.indexAt(Math.max(from, lo));
  if (first < 0) return;
  for (let i = first; i < tokens.count; i++) {
    const start = tokens.from(i);
    if (start >= to || start >= hi) break;
    const kind = tokens.kind(i);
    if (kind === BLANK || start < lo) continue;
    const end = tokens.to(i);
    const family = families[kind];
    if (end <= start || !(family in classes)) continue;
    out.push(markFor(kind, classes[family]).range(start, end));
  }
}

// The lines marked past those in the scroller's sight, on each side, in parts of its height;
// when fewer than a quarter of that are left on a side, the lines in sight are marked anew.
const SIGHT_MARGIN = 0.25;

// Every line in the viewport: the sight of an editor not laid out, or not measured yet.
const everything = { from: 0, to: Infinity };

// The stretch of the document to mark: the lines in the scroller's sight and margin times its
// height about them, within the editor's viewport; everything while the editor is hidden.
function sightOf(view, margin) {
  const { scrollTop, clientHeight } = view.scrollDOM;
  if (clientHeight === 0) return everything;
  const top = Math.max(0, scrollTop - margin * clientHeight);
  return {
    from: view.lineBlockAtHeight(top).from,
    to: view.lineBlockAtHeight(scrollTop + (1 + margin) * clientHeight).to,
  };
}

// Marks of the tokens in sight, those that meet from..to.
function markVisible(view, classes, { from: lo, to: hi }) {
  const tokens = view.state.field(exprlexTokens);
  const marks = [];
  for (const { from, to } of view.visibleRanges) {
    if (to > lo && from < hi) markTokens(tokens, classes, Math.max(from, lo), Math.min(to, hi), 0, Infinity, marks);
  }
  return Decoration.set(marks);
}

// The marks after an edit: the old ones moved with the text, those of the tokens lexed again
// made anew; the tokens in sight, those that meet from..to, are the same ones, moved with the text.
function markEdited(view, classes, marks, changes, { from: a, to: b }) {
  const tokens = view.state.field(exprlexTokens);
  const lo = tokens.changedFrom;
  const hi = tokens.changedTo;
  const add = [];
  for (const { from, to } of view.visibleRanges) {
    const start = Math.max(from, a);
    const end = Math.min(to, b);
    if (end > lo && start < hi) markTokens(tokens, classes, start, end, lo, hi, add);
  }
  return marks.map(changes).update({ add, filterFrom: lo, filterTo: hi, filter: (from, to) => to <= lo || from >= hi });
}

// Marks the lines in sight anew, these as measured.
const markSight = StateEffect.define({
  map: (sight, changes) => (sight === everything ? sight : { from: changes.mapPos(sight.from, 1), to: changes.mapPos(sight.to, -1) }),
});

/** Highlighting of the tokens in sight by their kinds' families, kept as the text changes. */
export function exprlexHighlighting() {
  return [
    exprlexTokens,
    ViewPlugin.fromClass(class {
      constructor(view) {
        this.view = view;
        this.classes = familyClasses(view.state);
        this.sight = everything;
        this.decorations = markVisible(view, this.classes, this.sight);
        // The lines in sight, read with the editor's layout: marked anew once the margin runs short.
        this.measure = {
          key: this,
          read: (v) => ({ needed: sightOf(v, SIGHT_MARGIN / 4), wide: sightOf(v, SIGHT_MARGIN) }),
          write: ({ needed, wide }, v) => {
            const { sight } = this;
            const covered = sight !== everything && needed.from >= sight.from && needed.to <= sight.to;
            if (wide === everything ? sight === everything : covered) return;
            queueMicrotask(() => {
              if (this.view !== null) v.dispatch({ effects: markSight.of(wide) });
            });
          },
        };
        this.onScroll = () => view.requestMeasure(this.measure);
        view.scrollDOM.addEventListener('scroll', this.onScroll, { passive: true });
        view.requestMeasure(this.measure);
      }

      update(update) {
        const { view } = update;
        const edits = update.transactions.filter((tr) => tr.docChanged).length;
        const reconfigured = update.transactions.some((tr) => tr.reconfigured);
        let anew = reconfigured || update.viewportMoved || edits > 1;
        if (reconfigured) this.classes = familyClasses(update.state);
        for (const tr of update.transactions) {
          for (const effect of tr.effects) {
            if (effect.is(markSight)) {
              this.sight = effect.value;
              anew = true;
            }
          }
        }
        if (edits > 0 && this.sight !== everything) {
          // Text put in at its edges is left out, and measured again when the layout changes.
          this.sight = { from: update.changes.mapPos(this.sight.from, 1), to: update.changes.mapPos(this.sight.to, -1) };
        }
        if (anew) this.decorations = markVisible(view, this.classes, this.sight);
        else if (edits === 1) this.decorations = markEdited(view, this.classes, this.decorations, update.changes, this.sight);
        if (reconfigured || update.viewportMoved || update.geometryChanged) view.requestMeasure(this.measure);
      }

      destroy() {
        this.view.scrollDOM.removeEventListener('scroll', this.onScroll);
        this.view = null;
      }
    }, { decorations: (plugin) => plugin.decorations }),
  ];
}

/** A highlight style for the families, used where the editor has none of its own. */
export const exprlexHighlightStyle = HighlightStyle.define([
  { tag: tags.operator, color: '#8250df' },
  { tag: tags.variableName, color: '#0b5cad' },
  { tag: tags.number, color: '#b35900' },
  { tag: tags.string, color: '#1a7f37' },
  { tag: tags.comment, color: '#6e7781', fontStyle: 'italic' },
  { tag: tags.invalid, color: '#c62828', backgroundColor: '#fde3e1' },
]);

/**
 * A lint source that reports each error token with the library's message, as @codemirror/lint's
 * linter takes it.
 */
export function exprlexLinter() {
  return (view) => {
    const tokens = tokensOf(view.state);
    const found = [];
    for (let i = 0; i < tokens.count; i++) {
      const kind = tokens.kind(i);
      if (failures[kind] === 0) continue;
      found.push({
        from: tokens.from(i),
        to: tokens.to(i),
        severity: 'error',
        source: 'exprlex',
        message: errorMessage(kind),
      });
    }
    return found;
  };
}

// The tooltip's element for a token: its kind name and code, and a string's value or an error's message.
function tooltipDom(state, token) {
  const dom = document.createElement('div');
  dom.className = 'cm-exprlex-tooltip';
  const name = document.createElement('b');
  name.className = `cm-exprlex-${token.family}`;
  name.textContent = token.name;
  const code = document.createElement('span');
  code.className = 'cm-exprlex-code';
  code.textContent = ` kind ${token.kind}`;
  dom.append(name, code);
  const line = (label, text) => {
    const row = document.createElement('div');
    const key = document.createElement('span');
    key.className = 'cm-exprlex-label';
    key.textContent = `${label} `;
    const value = document.createElement('span');
    value.className = `cm-exprlex-${label}`;
    value.textContent = text;
    row.append(key, value);
    dom.append(row);
  };
  if (token.kind === Kind.string) line('value', unescape(state.doc.sliceString(token.from + 1, token.to - 1)));
  if (token.family === 'error') line('message', errorMessage(token.kind));
  return dom;
}

/** A tooltip over the token under the pointer, blanks aside. */
export function exprlexHover(options = {}) {
  return hoverTooltip((view, pos, side) => {
    const token = tokenAt(view.state, pos, side);
    if (token === null || token.kind === BLANK) return null;
    return { pos: token.from, end: token.to, above: true, create: () => ({ dom: tooltipDom(view.state, token) }) };
  }, options);
}

const baseTheme = EditorView.baseTheme({
  '.cm-exprlex-tooltip': { padding: '2px 6px', fontFamily: 'monospace' },
  '.cm-exprlex-label, .cm-exprlex-code': { opacity: 0.7 },
});

/**
 * Everything for exprlex text: its tokens, highlighting, diagnostics and hover tooltips. Options:
 * lint (default true) and lintDelay (ms, @codemirror/lint's default when left out), hover
 * (default true), and highlightStyle, the fallback style (exprlexHighlightStyle; null for none).
 */
export function exprlex(options = {}) {
  const { lint = true, lintDelay, hover = true, highlightStyle = exprlexHighlightStyle } = options;
  const extensions = [exprlexHighlighting(), baseTheme];
  if (highlightStyle) extensions.push(syntaxHighlighting(highlightStyle, { fallback: true }));
  if (lint) extensions.push(linter(exprlexLinter(), lintDelay === undefined ? {} : { delay: lintDelay }));
  if (hover) extensions.push(exprlexHover());
  return extensions;
}
