// The smallest stand-in for the `vscode` module that lets the extension's
// client code run under node: documents opened by the test, settings held
// in a map, and the formatting providers and diagnostics the client
// registers kept where the test can call and read them. A name the client
// only reads in passing (a class or an enum of a feature the server does
// not offer) is an empty class.
'use strict';

class Disposable {
  constructor(dispose) { this.dispose = dispose || (() => {}); }
  static from(...items) { return new Disposable(() => items.forEach((i) => i && i.dispose && i.dispose())); }
}
class EventEmitter {
  constructor() {
    this.listeners = [];
    this.event = (listener, thisArg) => {
      const entry = listener.bind(thisArg);
      this.listeners.push(entry);
      return new Disposable(() => { this.listeners = this.listeners.filter((l) => l !== entry); });
    };
  }
  fire(value) { for (const listener of [...this.listeners]) listener(value); }
  dispose() { this.listeners = []; }
}
class CancellationTokenSource {
  constructor() {
    const cancelled = new EventEmitter();
    this.token = { isCancellationRequested: false, onCancellationRequested: cancelled.event };
    this.cancel = () => { this.token.isCancellationRequested = true; cancelled.fire(); };
  }
  dispose() {}
}
class Position {
  constructor(line, character) { this.line = line; this.character = character; }
}
class Range {
  constructor(a, b, c, d) {
    if (typeof a === 'number') { this.start = new Position(a, b); this.end = new Position(c, d); }
    else { this.start = a; this.end = b; }
  }
}
class TextEdit {
  constructor(range, newText) { this.range = range; this.newText = newText; }
}
class Diagnostic {
  constructor(range, message, severity) { this.range = range; this.message = message; this.severity = severity; }
}
class Uri {
  constructor(scheme, fsPath) { this.scheme = scheme; this.fsPath = fsPath; this.path = fsPath; }
  static file(fsPath) { return new Uri('file', fsPath); }
  static parse(text) { const m = /^(\w+):\/\/(.*)$/.exec(text); return new Uri(m ? m[1] : 'file', m ? decodeURIComponent(m[2]) : text); }
  toString() { return `${this.scheme}://${encodeURI(this.fsPath)}`; }
}

const settings = new Map();
const opened = new EventEmitter();
const closed = new EventEmitter();
const changedConfiguration = new EventEmitter();
const messages = [];
const formatters = [];
const rangeFormatters = [];
const collections = [];

function event() { return new EventEmitter().event; }

/** A text document of `text`, as the editor would hold it, with LF or CR LF between its lines. */
function textDocument(fsPath, text, languageId = 'tavlo-basic') {
  const lines = text.split(/\r?\n/);
  const uri = Uri.file(fsPath);
  return {
    uri, fileName: fsPath, languageId, version: 1, isClosed: false, isDirty: false, isUntitled: false,
    eol: /\r\n/.test(text) ? 2 : 1, lineCount: lines.length,
    getText: () => text,
    notebook: undefined,
  };
}

const vscode = {
  Disposable, EventEmitter, CancellationTokenSource, Position, Range, TextEdit, Diagnostic, Uri,
  DiagnosticSeverity: { Error: 0, Warning: 1, Information: 2, Hint: 3 },
  workspace: {
    textDocuments: [],
    workspaceFolders: undefined,
    notebookDocuments: [],
    getConfiguration(section) {
      // Without a section, a key names a section and gives its settings as one object.
      const name = (key) => (section ? `${section}.${key}` : key);
      return {
        get: (key, fallback) => {
          if (settings.has(name(key))) return settings.get(name(key));
          const inside = [...settings].filter(([k]) => k.startsWith(`${name(key)}.`));
          if (inside.length === 0) return fallback;
          return Object.fromEntries(inside.map(([k, v]) => [k.slice(name(key).length + 1), v]));
        },
        has: (key) => settings.has(name(key)),
      };
    },
    getWorkspaceFolder: () => undefined,
    onDidOpenTextDocument: opened.event,
    onDidCloseTextDocument: closed.event,
    onDidChangeTextDocument: event(),
    onDidSaveTextDocument: event(),
    onWillSaveTextDocument: event(),
    onDidChangeConfiguration: changedConfiguration.event,
    onDidChangeWorkspaceFolders: event(),
    onDidOpenNotebookDocument: event(),
    onDidCloseNotebookDocument: event(),
    onDidChangeNotebookDocument: event(),
    onDidSaveNotebookDocument: event(),
    onDidCreateFiles: event(), onDidRenameFiles: event(), onDidDeleteFiles: event(),
    onWillCreateFiles: event(), onWillRenameFiles: event(), onWillDeleteFiles: event(),
    createFileSystemWatcher: () => ({ onDidCreate: event(), onDidChange: event(), onDidDelete: event(), dispose() {} }),
  },
  window: {
    showErrorMessage: (text) => { messages.push(['error', text]); return Promise.resolve(undefined); },
    showWarningMessage: (text) => { messages.push(['warning', text]); return Promise.resolve(undefined); },
    showInformationMessage: (text) => { messages.push(['information', text]); return Promise.resolve(undefined); },
    createOutputChannel: (name) => ({ name, append() {}, appendLine() {}, clear() {}, show() {}, hide() {}, dispose() {}, replace() {} }),
    activeTextEditor: undefined,
    visibleTextEditors: [],
    onDidChangeActiveTextEditor: event(),
    onDidChangeVisibleTextEditors: event(),
    tabGroups: { all: [], onDidChangeTabs: event() },
  },
  languages: {
    match: (selector, document) => {
      const list = Array.isArray(selector) ? selector : [selector];
      return list.some((s) => (typeof s === 'string' ? s === document.languageId
        : (!s.language || s.language === document.languageId) && (!s.scheme || s.scheme === document.uri.scheme) &&
          (!s.pattern || /\.(bas|bi|bm)$/i.test(document.fileName))))
        ? 10 : 0;
    },
    registerDocumentFormattingEditProvider: (selector, provider) => { formatters.push(provider); return new Disposable(); },
    registerDocumentRangeFormattingEditProvider: (selector, provider) => { rangeFormatters.push(provider); return new Disposable(); },
    createDiagnosticCollection: (name) => {
      const entries = new Map();
      const collection = {
        name, entries,
        set: (uri, diagnostics) => entries.set(uri.toString(), diagnostics),
        get: (uri) => entries.get(uri.toString()),
        delete: (uri) => entries.delete(uri.toString()),
        clear: () => entries.clear(), forEach: (f) => entries.forEach((v, k) => f(k, v)), dispose() {},
      };
      collections.push(collection);
      return collection;
    },
  },
  commands: { registerCommand: () => new Disposable(), executeCommand: () => Promise.resolve() },
  env: { appName: 'stand-in', language: 'en', machineId: 'test', sessionId: 'test' },
  version: '1.82.0',
  extensions: { getExtension: () => undefined, all: [] },
};

/** What the test reaches: the settings, the events it fires, what the client registered. */
const harness = { settings, opened, closed, changedConfiguration, messages, formatters, rangeFormatters, collections, textDocument };

module.exports = new Proxy(vscode, {
  get(target, name) {
    if (name === '__harness') return harness;
    if (!(name in target)) target[name] = class {};
    return target[name];
  },
});
