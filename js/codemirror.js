// exprlex for CodeMirror 6: the text's tokens, lexed by the library with comments and blanks, kept
// in the editor's state and re-lexed only where an edit can change them; highlighting by kind
// family through the editor's highlight style, diagnostics for error tokens, and a hover tooltip.
import { StateField, RangeSetBuilder } from '@codemirror/state';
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

/** The tokens of a document: kind codes and UTF-16 starts, token i spanning from(i) to to(i). */
export class ExprlexTokens {
  constructor(kinds, starts, count, length) {
    this.kinds = kinds;
    this.starts = starts;
    this.count = count;
    this.length = length;
  }

  static of(text) {
    const { count, kinds, starts } = lexText(text);
    return new ExprlexTokens(kinds, starts, count, text.length);
  }

  kind(i) {
    return this.kinds[i];
  }

  from(i) {
    return this.starts[i];
  }

  to(i) {
    return i + 1 < this.count ? this.starts[i + 1] : this.length;
  }

  /** The index of the token that holds position pos, or -1 past the end. */
  indexAt(pos) {
    if (pos < 0 || pos >= this.length) return -1;
    return lastAtMost(this.starts, 0, this.count, pos);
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
    const restart = Math.max(0, lastAtMost(this.starts, 0, this.count, fromA - LOOKAHEAD));
    const start = this.count > 0 ? this.starts[restart] : 0;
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
          const old = lastAtMost(this.starts, restart, this.count, at - delta);
          if (old >= 0 && this.starts[old] === at - delta) {
            j = k;
            q = old;
            break;
          }
        }
        if (j < 0) continue;
      }
      const count = restart + j + (this.count - q);
      const kinds = new Uint8Array(count);
      const starts = new Int32Array(count);
      kinds.set(this.kinds.subarray(0, restart));
      starts.set(this.starts.subarray(0, restart));
      kinds.set(lexed.kinds.subarray(0, j), restart);
      for (let k = 0; k < j; k++) starts[restart + k] = start + lexed.starts[k];
      kinds.set(this.kinds.subarray(q, this.count), restart + j);
      for (let k = q, o = restart + j; k < this.count; k++, o++) starts[o] = this.starts[k] + delta;
      return new ExprlexTokens(kinds, starts, count, length);
    }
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

// Marks of the tokens in sight, blanks left alone.
function markVisible(view) {
  const tokens = view.state.field(exprlexTokens);
  const classes = familyClasses(view.state);
  const marks = {};
  const builder = new RangeSetBuilder();
  for (const { from, to } of view.visibleRanges) {
    for (let i = Math.max(0, tokens.indexAt(from)); i < tokens.count && tokens.from(i) < to; i++) {
      const kind = tokens.kind(i);
      if (kind === BLANK) continue;
      const family = families[kind];
      const start = tokens.from(i);
      const end = tokens.to(i);
      if (end <= start || !(family in classes)) continue;
      marks[kind] ??= Decoration.mark({ class: classes[family], attributes: { 'data-kind': String(kind) } });
      builder.add(start, end, marks[kind]);
    }
  }
  return builder.finish();
}

/** Highlighting of the tokens in sight by their kinds' families, kept as the text changes. */
export function exprlexHighlighting() {
  return [
    exprlexTokens,
    ViewPlugin.fromClass(class {
      constructor(view) {
        this.decorations = markVisible(view);
      }

      update(update) {
        if (update.docChanged || update.viewportChanged || update.transactions.some((tr) => tr.reconfigured)) {
          this.decorations = markVisible(update.view);
        }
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
