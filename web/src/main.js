// The playground page: the source and its re-indented result side by side
// or as a diff, the layout settings of the command line's option forms, the
// nesting problems as marks and a list, opening a module and saving the
// result as bytes. The formatting runs in a Web Worker built from the
// bundled engine, so that the page stays responsive while a large module
// is re-indented.
import { EditorState, Compartment } from '@codemirror/state';
import { EditorView, lineNumbers, highlightActiveLine, keymap, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { setDiagnostics, lintGutter } from '@codemirror/lint';
import { MergeView } from '@codemirror/merge';
import { basicLanguage } from './basic.js';
import { decodeModule, decodeWith, encodeWith, lineEndsOf } from './bytes.js';
import example from '../../examples/INVENTRY.BAS';
import workerSource from 'tavlo-worker';

/** The settings with the command line's defaults. */
const DEFAULTS = {
  dialect: 'qb',
  firstTab: 5,
  indent: 3,
  style: 'classic',
  indentStyle: 'space',
  caseIndent: false,
  labelIndent: false,
  keywordCase: 'keep',
  lineEnds: 'crlf',
  encoding: 'utf-8',
};
const NUMBERS = new Set(['firstTab', 'indent']);
const FLAGS = new Set(['caseIndent', 'labelIndent']);
const STORAGE_KEY = 'tavlo-playground';
const MAX_URL_SOURCE = 64 * 1024;

const $ = (id) => document.getElementById(id);
const settings = { ...DEFAULTS };
// The bytes of the module last opened and the text the editor made of
// them: while the editor still holds that text, those very bytes are
// formatted (mixed line ends, a Ctrl-Z tail and all).
let opened = null;
let openedName = 'MODULE.BAS';
let resultBytes = new Uint8Array(0);
let runs = 0;
let view = 'split';
let pastedText = '';

// ---- settings ---------------------------------------------------------------

function readForm() {
  for (const key of Object.keys(DEFAULTS)) {
    const input = $(key);
    if (!input) continue;
    if (FLAGS.has(key)) settings[key] = input.checked;
    else if (NUMBERS.has(key)) settings[key] = wholeNumber(input.value, DEFAULTS[key]);
    else settings[key] = input.value;
  }
}

function writeForm() {
  for (const key of Object.keys(DEFAULTS)) {
    const input = $(key);
    if (!input) continue;
    if (FLAGS.has(key)) input.checked = settings[key];
    else input.value = String(settings[key]);
  }
}

// As on the command line: a number below 1 (or none) gives the default.
function wholeNumber(text, fallback) {
  const value = Math.round(Number(text));
  return Number.isFinite(value) && value >= 1 && value <= 32767 ? value : fallback;
}

function takeSettings(from) {
  for (const key of Object.keys(DEFAULTS)) {
    if (!(key in from)) continue;
    const value = from[key];
    if (FLAGS.has(key)) settings[key] = value === true || value === 'true' || value === '1';
    else if (NUMBERS.has(key)) settings[key] = wholeNumber(value, DEFAULTS[key]);
    else if (typeof value === 'string') settings[key] = value;
  }
}

// ---- the source's bytes -----------------------------------------------------

function sourceBytes() {
  const text = sourceView.state.doc.toString();
  if (opened && opened.text === text && opened.encoding === settings.encoding && opened.lineEnds === settings.lineEnds) {
    return opened.bytes;
  }
  const joined = settings.lineEnds === 'crlf' ? text.replace(/\n/g, '\r\n') : text;
  return encodeWith(joined, settings.encoding);
}

function loadBytes(bytes, name) {
  const { text, encoding } = decodeModule(bytes);
  settings.encoding = encoding;
  settings.lineEnds = lineEndsOf(bytes);
  writeForm();
  setSource(text);
  opened = { bytes, text: sourceView.state.doc.toString(), encoding, lineEnds: settings.lineEnds };
  if (name) openedName = name;
}

function setSource(text) {
  sourceView.dispatch({ changes: { from: 0, to: sourceView.state.doc.length, insert: text } });
}

// ---- the worker -------------------------------------------------------------

let worker = null;
let pending = null;
let busy = false;

function startWorker() {
  const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  try {
    worker = new Worker(url);
  } catch (error) {
    showRefusal(`this browser starts no Web Worker from this page (${error.message}); open it from a web server`);
    return;
  }
  worker.onmessage = (event) => {
    busy = false;
    show(event.data);
    if (pending) format();
  };
  worker.onerror = (event) => {
    busy = false;
    showRefusal(`The formatter could not run in this browser: ${event.message || 'worker error'}`);
  };
}

let nextId = 0;
function format() {
  if (!worker) return;
  if (busy) {
    pending = true;
    return;
  }
  pending = false;
  busy = true;
  const bytes = sourceBytes().slice();
  worker.postMessage({ id: ++nextId, bytes, settings: { ...settings } }, [bytes.buffer]);
}

let timer = 0;
function formatSoon() {
  clearTimeout(timer);
  timer = setTimeout(format, 120);
}

// ---- showing a result ---------------------------------------------------------

function show({ status, result, problems, refusal, milliseconds }) {
  resultBytes = status === 0 ? result : new Uint8Array(0);
  const lines = problems ? problems.replace(/\n$/, '').split('\n') : [];
  showProblems(lines);
  if (status !== 0) {
    showRefusal(refusal);
  } else {
    $('refusal').hidden = true;
    $('refusal').textContent = '';
    setResult(decodeWith(result, settings.encoding));
  }
  $('save').disabled = status !== 0;
  runs += 1;
  const status_ = $('status');
  status_.dataset.run = String(runs);
  status_.textContent =
    status !== 0
      ? 'Not re-indented'
      : `Re-indented in ${milliseconds.toFixed(1)} ms: ${result.length} bytes, ` +
        `${lines.length === 0 ? 'no nesting problems' : lines.length + ' nesting problem' + (lines.length > 1 ? 's' : '')}`;
  if (view === 'diff') showDiff();
  remember();
}

function showRefusal(text) {
  const box = $('refusal');
  box.textContent = `Not re-indented: ${text}`;
  box.hidden = false;
  setResult('');
}

function setResult(text) {
  resultView.dispatch({ changes: { from: 0, to: resultView.state.doc.length, insert: text } });
}

function showProblems(lines) {
  const list = $('problems');
  list.replaceChildren();
  const doc = sourceView.state.doc;
  const diagnostics = [];
  for (const entry of lines) {
    const colon = entry.indexOf(': ');
    const number = Number(entry.slice(0, colon));
    const message = entry.slice(colon + 2);
    const item = document.createElement('li');
    item.textContent = entry;
    item.addEventListener('click', () => jumpTo(number));
    list.append(item);
    if (number >= 1 && number <= doc.lines) {
      const line = doc.line(number);
      diagnostics.push({ from: line.from, to: line.to, severity: 'warning', message });
    }
  }
  $('problems-title').hidden = lines.length === 0;
  sourceView.dispatch(setDiagnostics(sourceView.state, diagnostics));
}

function jumpTo(number) {
  const doc = sourceView.state.doc;
  if (number < 1 || number > doc.lines) return;
  const line = doc.line(number);
  sourceView.dispatch({ selection: { anchor: line.from }, scrollIntoView: true });
  sourceView.focus();
}

let merge = null;
function showDiff() {
  if (merge) merge.destroy();
  merge = new MergeView({
    a: { doc: sourceView.state.doc, extensions: [...common(), EditorState.readOnly.of(true)] },
    b: { doc: resultView.state.doc, extensions: [...common(), EditorState.readOnly.of(true)] },
    parent: $('diff'),
    collapseUnchanged: { margin: 3, minSize: 6 },
  });
}

function setView(name) {
  view = name;
  $('split').hidden = name !== 'split';
  $('diff').hidden = name !== 'diff';
  $('view-split').setAttribute('aria-pressed', String(name === 'split'));
  $('view-diff').setAttribute('aria-pressed', String(name === 'diff'));
  if (name === 'diff') showDiff();
  else if (merge) {
    merge.destroy();
    merge = null;
  }
}

// ---- the URL and local storage --------------------------------------------------

async function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function squeeze(bytes, way) {
  const stream = new Blob([bytes]).stream().pipeThrough(way);
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

let rememberTimer = 0;
function remember() {
  clearTimeout(rememberTimer);
  rememberTimer = setTimeout(async () => {
    const text = sourceView.state.doc.toString();
    const params = new URLSearchParams();
    for (const [key, value] of Object.entries(settings)) {
      if (value !== DEFAULTS[key]) params.set(key, String(value));
    }
    if (text.length <= MAX_URL_SOURCE) {
      const packed = await squeeze(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
      params.set('code', await toBase64Url(packed));
    }
    window.history.replaceState(null, '', `#${params}`);
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify({ settings, source: text }));
    } catch {
      // A private window or a full store: the page goes on without it.
    }
  }, 300);
}

async function recall() {
  const params = new URLSearchParams(location.hash.slice(1));
  if ([...params.keys()].length > 0) {
    takeSettings(Object.fromEntries(params));
    if (params.has('code')) {
      const bytes = await squeeze(fromBase64Url(params.get('code')), new DecompressionStream('deflate-raw'));
      return new TextDecoder().decode(bytes);
    }
    return example;
  }
  try {
    const stored = JSON.parse(localStorage.getItem(STORAGE_KEY) || 'null');
    if (stored && typeof stored.source === 'string') {
      takeSettings(stored.settings || {});
      return stored.source;
    }
  } catch {
    // Nothing usable kept: the example.
  }
  return null;
}

// ---- the editors ------------------------------------------------------------

function common() {
  return [lineNumbers(), basicLanguage, syntaxHighlighting(defaultHighlightStyle)];
}

const sourceView = new EditorView({
  parent: $('source'),
  state: EditorState.create({
    doc: '',
    extensions: [
      ...common(),
      history(),
      drawSelection(),
      highlightActiveLine(),
      lintGutter(),
      keymap.of([...defaultKeymap, ...historyKeymap]),
      EditorView.contentAttributes.of({ 'aria-label': 'BASIC source' }),
      // A paste that replaces the whole module sets the line ends it brings.
      EditorView.domEventHandlers({
        paste(event) {
          pastedText = event.clipboardData?.getData('text/plain') ?? '';
          return false;
        },
      }),
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        for (const transaction of update.transactions) {
          if (!transaction.isUserEvent('input.paste') || !/[\r\n]/.test(pastedText)) continue;
          let whole = false;
          transaction.changes.iterChangedRanges((fromA, toA) => {
            if (fromA === 0 && toA === transaction.startState.doc.length) whole = true;
          });
          if (whole) {
            settings.lineEnds = /^[^\r\n]*\r/.test(pastedText) ? 'crlf' : 'lf';
            // Pasted characters, not bytes: they are saved as UTF-8.
            settings.encoding = 'utf-8';
            opened = null;
            writeForm();
          }
        }
        formatSoon();
      }),
    ],
  }),
});

const resultView = new EditorView({
  parent: $('result'),
  state: EditorState.create({
    doc: '',
    extensions: [
      ...common(),
      EditorState.readOnly.of(true),
      EditorView.contentAttributes.of({ 'aria-label': 'Re-indented result' }),
    ],
  }),
});

// ---- the controls -----------------------------------------------------------

$('settings').addEventListener('change', () => {
  readForm();
  format();
});
$('settings').addEventListener('submit', (event) => event.preventDefault());
$('open').addEventListener('click', () => $('file').click());
$('file').addEventListener('change', async () => {
  const file = $('file').files[0];
  if (!file) return;
  loadBytes(new Uint8Array(await file.arrayBuffer()), file.name);
  $('file').value = '';
  format();
});
$('save').addEventListener('click', () => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([resultBytes], { type: 'application/octet-stream' }));
  link.download = openedName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
});
$('share').addEventListener('click', async () => {
  remember();
  try {
    await navigator.clipboard.writeText(location.href);
    $('status').textContent = 'The link to this module and its settings is copied.';
  } catch {
    $('status').textContent = 'The page address holds this module and its settings.';
  }
});
$('reset').addEventListener('click', () => {
  Object.assign(settings, DEFAULTS);
  writeForm();
  format();
});
$('view-split').addEventListener('click', () => setView('split'));
$('view-diff').addEventListener('click', () => setView('diff'));

/** What the page shows, for a script driving it: the result's bytes as saved. */
window.tavloPlayground = {
  resultBytes: () => resultBytes,
  settings: () => ({ ...settings }),
  shownResult: () => resultView.state.doc.toString(),
};

async function start() {
  startWorker();
  const recalled = await recall();
  writeForm();
  if (recalled === null) {
    loadBytes(new TextEncoder().encode(example), 'INVENTRY.BAS');
  } else {
    setSource(recalled);
  }
  format();
}
start();
