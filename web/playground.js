// The playground: a CodeMirror editor with the exprlex extension, which colours the tokens by
// family, underlines the errors and shows a token under the pointer; beside it the table, the
// errors and the closing line of exprlex-dump over the text's UTF-8 bytes, through exprlex/dump.
import { EditorState } from '@codemirror/state';
import { EditorView, drawSelection, highlightActiveLine, keymap, lineNumbers } from '@codemirror/view';
import { defaultKeymap, history as undoHistory, historyKeymap } from '@codemirror/commands';
import { forEachDiagnostic } from '@codemirror/lint';

// Texts above this many bytes are not listed: a text of errors has a token per byte, and the page
// would hold hundreds of MiB for them.
const TEXT_LIMIT = 8 * 1024 * 1024;
// Links longer than this keep no text: browsers refuse or choke on them.
const FRAGMENT_LIMIT = 256 * 1024;
// Texts from this size on are listed after a pause in typing, not on each key.
const DEBOUNCE_FROM = 64 * 1024;
// No scroll area is made taller than this; longer lists scale the scroll position.
const MAX_SCROLL_HEIGHT = 8000000;
// A table cell shows at most this many characters of a token's text.
const CELL_CHARS = 200;
// A diagnostic shows a source line of more than twice this many bytes only this near its caret.
const DIAGNOSTIC_AROUND = 80;
// Milliseconds after a change before the editor's diagnostics are renewed.
const LINT_DELAY = 300;

const examples = [
  ['The README example', "rate := base * 1.5e3 + 'it\\'s' # comment\n / $"],
  ['An order (exprlex-dump)', "total := price * 1.2e1 + 'fee\\n'\n\tcount <> 3 $\n"],
  ['Where a number ends', '1e5e3 + .5 * 5. - 1e+5 / 12else'],
  ['Where a name ends', 'alpha_1 & beta | gamma2 + _x'],
  ['Strings and escapes', "'tab\\there' + 'it\\'s' + 'back\\\\slash' + 'never closed"],
  ['Comments of all three styles', '# to the end of the line\nx // also to the end\n/* a block\n   over lines */ y /* never closed'],
  ['Operators', 'a := b << 2 >= c <> d != e == f; g ? h : i[0] ^ {j}'],
  ['UTF-8 letters', "name := 'café' + naïve"],
];

const $ = (id) => document.getElementById(id);
const statusLine = $('status');
const notice = $('notice');
const detail = $('detail');
const encoder = new TextEncoder();

// The package's functions, once it has loaded, and the editor.
let dump = null;
let kindFamily = null;
let editor = null;
let keepGoing = false;
let selected = -1;
let lexTimer = 0;
let fragmentTimer = 0;

// What the last listing gave; the table, the errors and the details come from here.
const run = {
  bytes: new Uint8Array(0),
  // exprlex-dump's listing of the text, and each token's kind and source bytes.
  dump: null,
  count: 0,
  kinds: new Uint8Array(0),
  begins: new Uint32Array(0),
  ends: new Uint32Array(0),
  ok: true,
  errors: new Uint32Array(0),
  diagnostics: new Map(),
};

const textOf = () => editor.state.doc.toString();

// Shows a notice of a kind ('damaged' link, 'link' too long, text 'size'), or hides it.
function setNotice(text, kind = '') {
  notice.textContent = text;
  notice.hidden = text === '';
  notice.dataset.kind = kind;
}

function clearNotice(kind) {
  if (notice.dataset.kind === kind) setNotice('');
}

const tokenJson = (i) => JSON.parse(run.dump.json(i));
const kindOf = (i) => run.kinds[i];
const beginOf = (i) => run.begins[i];
const endOf = (i) => run.ends[i];
const family = (kind) => kindFamily(kind);

// s cut to its first n characters (code points, so no surrogate pair is split), with … when cut.
function cutAt(s, n) {
  if (s.length <= n) return s;
  const chars = Array.from(s);
  return chars.length <= n ? s : `${chars.slice(0, n).join('')}…`;
}

// The exact bytes of a token of exprlex/dump's JSON: its text_bytes where a byte is not UTF-8.
const textBytes = (t) => (t.text_bytes === undefined ? encoder.encode(t.text)
  : Uint8Array.from(t.text_bytes.match(/../g) ?? [], (h) => parseInt(h, 16)));

const html = (s) => s.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

// The length of a valid UTF-8 sequence at i that ends before end, or 0.
function sequenceLength(bytes, i, end) {
  const b = bytes[i];
  let n = 0;
  let lo = 0x80;
  let hi = 0xbf;
  if (b >= 0xc2 && b <= 0xdf) n = 2;
  else if (b >= 0xe0 && b <= 0xef) {
    n = 3;
    if (b === 0xe0) lo = 0xa0;
    if (b === 0xed) hi = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4;
    if (b === 0xf0) lo = 0x90;
    if (b === 0xf4) hi = 0x8f;
  }
  if (n === 0 || i + n > end) return 0;
  if (bytes[i + 1] < lo || bytes[i + 1] > hi) return 0;
  for (let k = 2; k < n; k++) {
    if ((bytes[k + i] & 0xc0) !== 0x80) return 0;
  }
  return n;
}

// HTML for bytes a to b: whole characters as such, control codes and stray bytes as \r or \xNN.
function bytesHtml(bytes, a, b) {
  let out = '';
  let i = a;
  while (i < b) {
    const c = bytes[i];
    if (c >= 32 && c < 127) {
      out += c === 38 ? '&amp;' : c === 60 ? '&lt;' : c === 62 ? '&gt;' : String.fromCharCode(c);
      i++;
    } else if (c === 9) {
      out += '<span class="ws">→   </span>';
      i++;
    } else if (c < 32 || c === 127) {
      out += `<span class="ctl">${c === 13 ? '\\r' : `\\x${c.toString(16).padStart(2, '0')}`}</span>`;
      i++;
    } else {
      const n = sequenceLength(bytes, i, b);
      if (n === 0) {
        out += `<span class="byte">\\x${c.toString(16).padStart(2, '0')}</span>`;
        i++;
      } else {
        out += html(new TextDecoder().decode(bytes.subarray(i, i + n)));
        i += n;
      }
    }
  }
  return out;
}

// The last i with array[i] <= value, over i in [0, size).
function lastAtMost(array, size, value) {
  let lo = 0;
  let hi = size;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (array[mid] <= value) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

// The token whose bytes hold offset, or -1.
function tokenAt(offset) {
  const i = lastAtMost(run.begins, run.count, offset);
  return i >= 0 && offset < endOf(i) ? i : -1;
}

// A list that draws only its visible rows, whatever its length.
class VirtualList {
  constructor(scroller, rowHeight, draw) {
    this.scroller = scroller;
    this.spacer = scroller.querySelector('.vspacer');
    this.content = scroller.querySelector('.vcontent');
    this.rows = scroller.querySelector('.vrows');
    this.rowHeight = rowHeight;
    this.draw = draw;
    this.count = 0;
    this.first = 0;
    this.last = 0;
    scroller.addEventListener('scroll', () => this.render(), { passive: true });
  }

  setCount(count) {
    this.count = count;
    this.spacer.style.height = `${Math.min(count * this.rowHeight, MAX_SCROLL_HEIGHT)}px`;
  }

  // The scroll position mapped onto the full, unscaled height.
  geometry() {
    const view = this.scroller.clientHeight;
    const full = this.count * this.rowHeight;
    const shown = Math.min(full, MAX_SCROLL_HEIGHT);
    const top = Math.max(0, Math.min(this.scroller.scrollTop, shown - view));
    const scale = full > shown && shown > view ? (full - view) / (shown - view) : 1;
    return { view, top, scale };
  }

  render() {
    const { view, top, scale } = this.geometry();
    const virtualTop = top * scale;
    this.first = Math.min(this.count, Math.floor(virtualTop / this.rowHeight));
    this.last = Math.min(this.count, Math.ceil((virtualTop + view) / this.rowHeight));
    this.content.style.top = `${top}px`;
    this.content.style.height = `${view}px`;
    this.rows.style.transform = `translateY(${this.first * this.rowHeight - virtualTop}px)`;
    this.rows.innerHTML = this.draw(this.first, this.last);
  }

  // Scrolls so that row i is in sight, if it is not.
  reveal(i) {
    const { view, scale } = this.geometry();
    const y = i * this.rowHeight;
    const virtualTop = this.scroller.scrollTop * scale;
    if (y >= virtualTop && y + this.rowHeight <= virtualTop + view) return;
    this.scroller.scrollTop = Math.max(0, y - view / 3) / scale;
    this.render();
  }
}

const cssPixels = (name) => parseFloat(getComputedStyle(document.documentElement).getPropertyValue(name));

const tableList = new VirtualList($('table-body'), cssPixels('--table-row'), (first, last) => {
  let out = '';
  for (let i = first; i < last; i++) {
    const t = tokenJson(i);
    let listing = run.dump.text(i);
    listing = cutAt(listing, CELL_CHARS);
    const fam = family(t.kind);
    const sel = i === selected ? ' selected' : '';
    out += `<div class="trow tok-row-${fam}${sel}" role="row" data-i="${i}" data-family="${fam}">`
      + `<span role="cell">${i}</span><span role="cell">${t.kind}</span>`
      + `<span role="cell" class="fam-${fam}">${html(t.name)}</span><span role="cell">${html(listing)}</span>`
      + `<span role="cell">${t.offset}</span><span role="cell">${t.line}</span>`
      + `<span role="cell">${t.column}</span></div>`;
  }
  return out;
});

// The diagnostic of error k as lines: the message, the source line, the caret.
function diagnostic(k) {
  let lines = run.diagnostics.get(k);
  if (!lines) {
    // A long source line only around its caret, cut by exprlex-dump's code,
    // which keeps the caret under its character.
    lines = run.dump.diagnostic(k, { around: DIAGNOSTIC_AROUND }).split('\n').slice(0, 3);
    while (lines.length < 3) lines.push('');
    run.diagnostics.set(k, lines);
  }
  return lines;
}

const errorList = new VirtualList($('errors'), cssPixels('--error-row'), (first, last) => {
  if (run.errors.length === 0) {
    const why = run.bytes.length === 0 ? 'No text.' : 'No errors: the text was read to its end.';
    return `<div class="erow none"><pre>${why}</pre></div>`;
  }
  let out = '';
  for (let k = first; k < last; k++) {
    const [message, source, caret] = diagnostic(k);
    const at = message.indexOf(': error: ');
    const head = at < 0 ? html(message) : `${html(message.slice(0, at))}: <span class="msg">error: ${html(message.slice(at + 9))}</span>`;
    const sel = run.errors[k] === selected ? ' selected' : '';
    out += `<div class="erow${sel}" data-i="${run.errors[k]}" data-error="${k}"><pre>${head}\n${html(source)}\n${html(caret)}</pre></div>`;
  }
  return out;
});

function showDetail(i) {
  if (i < 0 || i >= run.count) {
    detail.innerHTML = '<span class="hint">Select a token, or put the caret in one, to see it whole.</span>';
    return;
  }
  const t = tokenJson(i);
  const begin = beginOf(i);
  const end = endOf(i);
  const listing = run.dump.text(i);
  const rows = [
    `<b class="tok tok-${family(t.kind)}">${html(t.name)}</b> <span class="k">kind</span> ${t.kind}`
      + ` · <span class="k">token</span> #${i} · <span class="k">offset</span> ${t.offset}`
      + ` · <span class="k">line</span> ${t.line} · <span class="k">column</span> ${t.column}`
      + ` · <span class="k">bytes</span> ${begin}–${end}`,
    `<span class="k">text</span> <span class="v">${html(cutAt(listing, 2000))}</span>`,
    `<span class="k">source</span> <span class="v">${bytesHtml(run.bytes, begin, Math.min(end, begin + 2000))}${end - begin > 2000 ? '…' : ''}</span>`,
  ];
  if (family(t.kind) === 'string') {
    const value = textBytes(t);
    rows.push(`<span class="k">value</span> <span class="v tok-string">${bytesHtml(value, 0, Math.min(value.length, 2000))}${value.length > 2000 ? '…' : ''}</span>`);
  }
  if (family(t.kind) === 'error') {
    const k = lastAtMost(run.errors, run.errors.length, i);
    if (k >= 0 && run.errors[k] === i) rows.push(`<span class="k">diagnostic</span> ${html(diagnostic(k)[0])}`);
  }
  detail.innerHTML = rows.join('<br>');
}

// The UTF-16 position in text of a byte offset of its UTF-8 form.
function unitOffset(text, byte) {
  let bytes = 0;
  let i = 0;
  while (i < text.length && bytes < byte) {
    const c = text.codePointAt(i);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    i += c > 0xffff ? 2 : 1;
  }
  return i;
}

// The byte offset in the UTF-8 form of the first n code units of text.
function byteOffset(text, n) {
  return encoder.encode(text.slice(0, n)).length;
}

// Selects token i in the table, the errors and the details; with reveal, in the editor too.
function select(i, { reveal = true } = {}) {
  selected = i;
  showDetail(i);
  if (i >= 0) {
    tableList.reveal(i);
    const k = lastAtMost(run.errors, run.errors.length, i);
    if (k >= 0 && run.errors[k] === i) errorList.reveal(k);
    if (reveal) {
      const text = textOf();
      const from = unitOffset(text, beginOf(i));
      const to = Math.max(from, unitOffset(text, endOf(i)));
      editor.dispatch({ selection: { anchor: from, head: to }, scrollIntoView: true });
    }
  }
  redraw();
}

function redraw() {
  tableList.render();
  errorList.render();
}

function lex() {
  lexTimer = 0;
  const bytes = encoder.encode(textOf());
  if (bytes.length > TEXT_LIMIT) {
    setNotice(`The text is ${bytes.length} bytes long; the playground lists at most ${TEXT_LIMIT} bytes.`, 'size');
    document.body.dataset.state = 'idle';
    return;
  }
  const started = performance.now();
  try {
    const listed = dump(bytes, { keepGoing, name: 'input' });
    run.dump = listed;
    run.count = listed.count;
    run.kinds = listed.kinds;
    run.begins = listed.offsets;
    run.ends = listed.offsets.map((begin, i) => begin + listed.lengths[i]);
    run.errors = listed.errors;
    run.ok = listed.ok;
  } catch (err) {
    setNotice(`The lexer failed on this text (${err}); reload the page to start again.`);
    document.body.dataset.state = 'failed';
    return;
  }
  const lexed = performance.now() - started;
  clearNotice('size');
  run.bytes = bytes;
  run.diagnostics = new Map();
  if (selected >= run.count) selected = -1;
  tableList.setCount(run.count);
  errorList.setCount(Math.max(1, run.errors.length));
  $('errors').style.height = `${Math.min(Math.max(1, run.errors.length), 3) * errorList.rowHeight + 2}px`;
  redraw();
  showDetail(selected);
  const lines = editor.state.doc.lines;
  const errorWord = run.errors.length === 1 ? 'error' : 'errors';
  $('error-count').textContent = `${run.errors.length} ${errorWord}`;
  statusLine.textContent = `${run.count} tokens · ${run.errors.length} ${errorWord} · ${bytes.length} bytes`
    + ` · ${lines} lines · ${run.ok ? 'read to its end' : keepGoing ? 'read to its end, with errors' : 'stopped at the first error'}`
    + ` · ${lexed.toFixed(1)} ms`;
  $('summary').textContent = run.dump.summary();
  document.body.dataset.lexedBytes = String(bytes.length);
  document.body.dataset.state = 'idle';
}

function scheduleLex() {
  document.body.dataset.state = 'busy';
  clearTimeout(lexTimer);
  const big = editor.state.doc.length >= DEBOUNCE_FROM;
  lexTimer = setTimeout(lex, big ? 200 : 0);
}

function fragmentFor(text) {
  const well = typeof text.toWellFormed === 'function' ? text.toWellFormed() : text;
  return `${keepGoing ? 'mode=keep-going&' : ''}text=${encodeURIComponent(well)}`;
}

// The text and mode a fragment holds; throws when it is damaged.
function readFragment(hash) {
  const body = hash.replace(/^#/, '');
  const found = { text: '', keep: false };
  if (body === '') return found;
  let sawText = false;
  for (const part of body.split('&')) {
    const eq = part.indexOf('=');
    const key = eq < 0 ? part : part.slice(0, eq);
    const value = eq < 0 ? '' : part.slice(eq + 1);
    if (key === 'text' && eq >= 0) {
      found.text = decodeURIComponent(value);
      sawText = true;
    } else if (key === 'mode' && (value === 'keep-going' || value === 'stop')) {
      found.keep = value === 'keep-going';
    } else {
      throw new Error(`unknown part '${key}'`);
    }
  }
  if (!sawText) throw new Error('no text');
  return found;
}

function saveFragment() {
  fragmentTimer = 0;
  const base = location.pathname + location.search;
  const text = textOf();
  if (text === '' && !keepGoing) {
    history.replaceState(null, '', base);
    return;
  }
  const fragment = fragmentFor(text);
  if (fragment.length > FRAGMENT_LIMIT) {
    history.replaceState(null, '', base);
    setNotice(`This text is too long to keep in the link (${fragment.length} characters encoded, at most ${FRAGMENT_LIMIT}); the link holds no text.`, 'link');
    return;
  }
  clearNotice('link');
  history.replaceState(null, '', `${base}#${fragment}`);
}

function scheduleFragment() {
  clearTimeout(fragmentTimer);
  fragmentTimer = setTimeout(saveFragment, 250);
}

// Puts a whole new text into the editor, as one change that the fragment does not follow.
function setText(text) {
  editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text }, selection: { anchor: 0 }, userEvent: 'load' });
}

function loadFragment() {
  try {
    const { text, keep } = readFragment(location.hash);
    setText(text);
    setMode(keep);
    clearNotice('link');
  } catch {
    setText('');
    setNotice('The link\'s text could not be read (its fragment is damaged), so the page starts with an empty text.', 'damaged');
  }
  selected = -1;
  scheduleLex();
}

function setMode(keep) {
  keepGoing = keep;
  document.querySelector(`input[name=mode][value=${keepGoing ? 'keep' : 'stop'}]`).checked = true;
}

// The token the editor's caret stands in, once the listing is up to date.
function followCaret() {
  if (document.body.dataset.state !== 'idle') return;
  const head = editor.state.selection.main.head;
  const i = tokenAt(byteOffset(textOf(), head));
  if (i >= 0 && i !== selected) select(i, { reveal: false });
}

function wire() {
  const pick = $('examples');
  examples.forEach(([name], n) => pick.add(new Option(name, String(n))));
  pick.addEventListener('change', () => {
    if (pick.value === '') return;
    setText(examples[Number(pick.value)][1]);
    pick.value = '';
    selected = -1;
    scheduleLex();
    scheduleFragment();
  });
  for (const radio of document.querySelectorAll('input[name=mode]')) {
    radio.addEventListener('change', () => {
      setMode(radio.value === 'keep');
      scheduleLex();
      scheduleFragment();
    });
  }
  window.addEventListener('hashchange', loadFragment);
  for (const id of ['table-body', 'errors']) {
    $(id).addEventListener('click', (e) => {
      const el = e.target.closest('[data-i]');
      if (el) select(Number(el.dataset.i));
    });
  }
  // Arrow keys step through the tokens in the table.
  $('table-body').addEventListener('keydown', (e) => {
    const step = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 }[e.key];
    if (step === undefined || run.count === 0) return;
    e.preventDefault();
    select(Math.max(0, Math.min(run.count - 1, selected < 0 ? 0 : selected + step)), { reveal: false });
  });
}

// Milliseconds of each of the editor's last updates for a change of its text (its tokens, colours
// and lines drawn anew), the latest last.
const updates = [];

const keep = (list, ms) => {
  list.push(ms);
  if (list.length > 100) list.shift();
};

// Times each key that changes the text, from its key event on: to the end of the editor's update
// for it (update), and that plus the frame that draws it, from the frame's start to the task after
// it (paint: the wait for the frame to begin left out); wall is the key event to that task.
function keyTimer() {
  const times = [];
  let pending = null;
  const keydown = (event) => {
    const key = { at: event.timeStamp, updated: -1 };
    pending = key;
    const frame = () => {
      if (key.updated < 0) {
        if (pending === key) requestAnimationFrame(frame);
        return;
      }
      const started = performance.now();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const done = performance.now();
        const update = key.updated - key.at;
        keep(times, { update, paint: update + done - started, wall: done - key.at });
      };
      channel.port2.postMessage(null);
    };
    // Asked for now, so that it runs before the editor's own work in that frame.
    requestAnimationFrame(frame);
  };
  const updated = (transactions) => {
    if (pending !== null && transactions.some((tr) => tr.docChanged)) {
      pending.updated = performance.now();
      pending = null;
    }
  };
  return { times, keydown, updated };
}

// A CodeMirror editor with no extensions in parent, its keys timed as the page's editor's are.
function bareEditor(parent, doc) {
  const timer = keyTimer();
  const view = new EditorView({
    parent,
    state: EditorState.create({ doc }),
    dispatchTransactions(transactions, v) {
      v.update(transactions);
      timer.updated(transactions);
    },
  });
  view.contentDOM.addEventListener('keydown', timer.keydown);
  return { view, keyTimes: timer.times };
}

const editorKeys = keyTimer();

// The editor, with the exprlex extension: colours, diagnostics and the token under the pointer.
function makeEditor(lexer) {
  const onUpdate = EditorView.updateListener.of((update) => {
    if (update.docChanged) {
      const loaded = update.transactions.every((tr) => tr.isUserEvent('load'));
      if (!loaded) {
        clearNotice('damaged');
        scheduleFragment();
      }
      scheduleLex();
    } else if (update.selectionSet) {
      followCaret();
    }
  });
  return new EditorView({
    parent: $('text'),
    dispatchTransactions(transactions, view) {
      const started = performance.now();
      view.update(transactions);
      if (transactions.some((tr) => tr.docChanged)) keep(updates, performance.now() - started);
      editorKeys.updated(transactions);
    },
    state: EditorState.create({
      doc: '',
      extensions: [
        lineNumbers(),
        undoHistory(),
        drawSelection(),
        highlightActiveLine(),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({ 'aria-label': 'text', spellcheck: 'false', autocapitalize: 'off' }),
        lexer.exprlex({ lintDelay: LINT_DELAY }),
        onUpdate,
        EditorView.domEventObservers({ keydown: editorKeys.keydown }),
      ],
    }),
  });
}

// The editor's diagnostics: where, and the message.
function diagnostics() {
  const found = [];
  forEachDiagnostic(editor.state, (d, from, to) => found.push({ from, to, severity: d.severity, message: d.message }));
  return found;
}

async function start() {
  let lexer;
  try {
    lexer = await import('./lexer.js');
  } catch (err) {
    statusLine.textContent = 'the lexer could not be loaded';
    setNotice(`The WebAssembly module could not be loaded: ${err}`);
    document.body.dataset.state = 'failed';
    return;
  }
  kindFamily = lexer.kindFamily;
  dump = lexer.dump;
  editor = makeEditor(lexer);
  // For a look from the browser's console: the editor, the package's tokens of a text, the times
  // of the updates and of the keys, the diagnostics, and a bare editor to compare with.
  window.playground = {
    editor,
    updates,
    keyTimes: editorKeys.times,
    diagnostics,
    tokensOf: lexer.tokensOf,
    lexWhole: (text) => lexer.ExprlexTokens.of(text),
    bareEditor,
  };
  wire();
  loadFragment();
}

start();
