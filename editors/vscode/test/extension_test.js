// The extension under node: its manifest and .vsix checked, and its client
// code (vscode-languageclient) run with the `vscode` stand-in against the
// real `tavlo --lsp`: documents formatted to the filter's bytes in each
// dialect, a selection formatted, the nesting problems published, a
// missing server told plainly.
// Usage: node extension_test.js TAVLO VSIX SOURCE-DIR [GENERATED-DIR]
'use strict';

const { spawnSync } = require('child_process');
const fs = require('fs');
const Module = require('module');
const path = require('path');

const [tavlo, vsix, sourceDir, generatedDir] = process.argv.slice(2).map((p) => path.resolve(p));
const standIn = path.join(__dirname, 'vscode_stand_in.js');
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, ...rest) {
  return request === 'vscode' ? standIn : resolve.call(this, request, ...rest);
};
const vscode = require('vscode');
const harness = vscode.__harness;
const extension = require('../extension.js');

let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) passed += 1;
  else {
    failed += 1;
    console.error(`FAIL: ${what}`);
  }
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(test, what, ms = 10000) {
  for (let waited = 0; waited < ms; waited += 20) {
    if (test()) return true;
    await sleep(20);
  }
  console.error(`timed out waiting for ${what}`);
  return false;
}

function filter(bytes, dialect, firstTab, indent, extra = []) {
  const run = spawnSync(tavlo, ['--dialect', dialect, ...extra, '-', String(firstTab), String(indent)], { input: bytes });
  return { status: run.status, stdout: run.stdout.toString('latin1'), stderr: run.stderr.toString() };
}

// The text after `edits`, positions in lines and UTF-16 units as the server sends them.
function applyEdits(text, edits) {
  const starts = [0];
  for (let i = 0; i < text.length; i++) if (text[i] === '\n') starts.push(i + 1);
  const offset = ({ line, character }) => {
    if (line >= starts.length) return text.length;
    const lineEnd = line + 1 < starts.length ? starts[line + 1] - 1 - (text[starts[line + 1] - 2] === '\r' ? 1 : 0) : text.length;
    return Math.min(starts[line] + character, lineEnd);
  };
  const spans = edits.map((e) => [offset(e.range.start), offset(e.range.end), e.newText]).sort((a, b) => b[0] - a[0]);
  for (const [from, to, newText] of spans) text = text.slice(0, from) + newText + text.slice(to);
  return text;
}
const token = { isCancellationRequested: false, onCancellationRequested: () => new vscode.Disposable() };
const context = () => ({ subscriptions: [], extensionPath: path.dirname(__dirname) });

async function main() {
  // The manifest.
  const manifest = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'package.json'), 'utf8'));
  const language = manifest.contributes.languages.find((l) => l.id === 'tavlo-basic');
  check(language && ['.bas', '.bi', '.bm'].every((e) => language.extensions.includes(e)), 'the language tavlo-basic takes .bas, .bi and .bm');
  check(manifest.contributes.languages.every((l) => l.id.startsWith('tavlo-')), 'no language id of another extension is taken');
  const properties = manifest.contributes.configuration.properties;
  const defaults = { 'tavlo.path': '', 'tavlo.dialect': 'qb', 'tavlo.firstTab': 5, 'tavlo.indent': 3, 'tavlo.style': 'classic',
    'tavlo.indentStyle': 'space', 'tavlo.caseIndent': false, 'tavlo.labelIndent': false, 'tavlo.keywordCase': 'keep' };
  for (const [key, value] of Object.entries(defaults)) {
    check(properties[key] && properties[key].default === value, `${key} defaults to ${JSON.stringify(value)}`);
  }
  check(JSON.stringify(properties['tavlo.dialect'].enum) === '["qb","qb64","fb"]', 'the dialects are the filter\'s');
  check(fs.existsSync(path.join(__dirname, '..', manifest.main)), 'the main script is there');
  check(manifest.activationEvents.includes('onLanguage:tavlo-basic'), 'the extension starts with a BASIC document');
  const listing = spawnSync('unzip', ['-l', vsix]).stdout.toString();
  for (const entry of ['extension/package.json', 'extension/extension.js', 'extension/node_modules/vscode-languageclient/node.js']) {
    check(listing.includes(entry), `the .vsix holds ${entry}`);
  }
  check(!listing.includes('extension/test/'), 'the .vsix leaves the tests out');

  // No server: a plain message, no client.
  harness.settings.set('tavlo.path', path.join(sourceDir, 'no-such-tavlo'));
  await extension.activate(context());
  check(harness.messages.some(([kind, text]) => kind === 'error' && text.includes('tavlo.path') && text.includes('no-such-tavlo')),
        `a tavlo.path that cannot be run is told: ${JSON.stringify(harness.messages)}`);
  check(harness.formatters.length === 0, 'no formatter without a server');
  check(extension.findServer('', `/nonexistent${path.delimiter}${path.dirname(tavlo)}`) === path.join(path.dirname(tavlo), 'tavlo'),
        'tavlo is found on PATH');
  check(extension.findServer('', '/nonexistent') === null && /PATH/.test(extension.missingServerText('')), 'no tavlo on PATH is told');

  // The real server, for each dialect, through the client.
  const modules = [...fs.readdirSync(path.join(sourceDir, 'tests/data')).filter((n) => n.endsWith('.BAS')).map((n) => path.join(sourceDir, 'tests/data', n)),
    path.join(sourceDir, 'examples/INVENTRY.BAS')];
  // Generated modules too, those of ASCII text (an editor's buffer holds
  // characters, not the bytes of the file).
  if (generatedDir) {
    for (const name of fs.readdirSync(generatedDir).sort()) {
      const bytes = fs.readFileSync(path.join(generatedDir, name));
      if (bytes.every((b) => b >= 0x20 && b < 0x7f || b === 0x09 || b === 0x0a || b === 0x0d)) modules.push(path.join(generatedDir, name));
    }
  }
  let formatted = 0;
  // Each dialect in the classic style, then the modern style with a keyword
  // case, as the filter lays them out with the same options.
  const classic = { style: 'classic', indentStyle: 'space', caseIndent: false, keywordCase: 'keep' };
  const passes = [
    ['qb', classic, []], ['qb64', classic, []], ['fb', classic, []],
    ['qb', { ...classic, style: 'modern', keywordCase: 'mixed' }, ['--style', 'modern', '--keyword-case', 'mixed']],
    ['fb', { ...classic, style: 'modern', indentStyle: 'tab', caseIndent: true, keywordCase: 'upper' },
      ['--style', 'modern', '--indent-style', 'tab', '--case-indent', '--keyword-case', 'upper']],
  ];
  for (const [dialect, layout, options] of passes) {
    const [firstTab, indent] = dialect === 'qb' ? [5, 3] : [4, 2];
    harness.settings.set('tavlo.path', tavlo);
    harness.settings.set('tavlo.dialect', dialect);
    harness.settings.set('tavlo.firstTab', firstTab);
    harness.settings.set('tavlo.indent', indent);
    for (const [key, value] of Object.entries(layout)) harness.settings.set(`tavlo.${key}`, value);
    harness.formatters.length = 0;
    harness.rangeFormatters.length = 0;
    harness.collections.length = 0;
    await extension.activate(context());
    await until(() => harness.formatters.length > 0, 'the formatting provider');
    check(harness.formatters.length === 1 && harness.rangeFormatters.length === 1, `the client offers document and selection formatting (${dialect})`);
    for (const file of modules) {
      const bytes = fs.readFileSync(file);
      const expected = filter(bytes, dialect, firstTab, indent, options);
      const text = bytes.toString('latin1');
      const document = harness.textDocument(`${file}.${dialect}.bas`, text);
      harness.opened.fire(document);
      const edits = await harness.formatters[0].provideDocumentFormattingEdits(document, { tabSize: 4, insertSpaces: true }, token);
      const result = applyEdits(text, edits || []);
      const problems = expected.stderr.split('\n').filter(Boolean).map((line) => line.replace(/^-:/, ''));
      if (expected.status !== 0) {
        check(!edits || edits.length === 0, `no edit where the filter refuses: ${file}, ${dialect}`);
      } else if (problems.length === 0) {
        check(result === expected.stdout, `Format Document gives the filter's bytes: ${file}, ${dialect} ${firstTab} ${indent} ${options.join(' ')}`);
        formatted += 1;
      } else {
        // The editor gets no marker lines: the problems come as diagnostics.
        const uri = document.uri.toString();
        await until(() => harness.collections.some((c) => (c.get(document.uri) || []).length > 0), `diagnostics of ${file}`);
        const shown = harness.collections.flatMap((c) => c.get(document.uri) || []).map((d) => `${d.range.start.line + 1}: ${d.message}`);
        check(JSON.stringify(shown) === JSON.stringify(problems), `the diagnostics are the filter's: ${file} ${uri} ${shown} / ${problems}`);
      }
    }
    await extension.deactivate();
  }
  console.log(`${formatted} documents formatted through the client to the filter's bytes`);

  // A selection: the lines chosen become the filter's, the others stay.
  for (const [key, value] of Object.entries(classic)) harness.settings.set(`tavlo.${key}`, value);
  harness.settings.set('tavlo.dialect', 'qb');
  harness.settings.set('tavlo.firstTab', 5);
  harness.settings.set('tavlo.indent', 3);
  harness.formatters.length = 0;
  harness.rangeFormatters.length = 0;
  await extension.activate(context());
  await until(() => harness.rangeFormatters.length > 0, 'the selection formatter');
  const text = 'FOR i = 1 TO 3\nPRINT i\nIF i THEN\nPRINT "x"\nEND IF\nNEXT\n';
  const whole = filter(Buffer.from(text), 'qb', 5, 3).stdout.split('\n');
  const document = harness.textDocument(path.join(sourceDir, 'SELECT.BAS'), text);
  harness.opened.fire(document);
  const edits = await harness.rangeFormatters[0].provideDocumentRangeFormattingEdits(document, new vscode.Range(2, 0, 3, 9), { tabSize: 4, insertSpaces: true }, token);
  const lines = applyEdits(text, edits || []).split('\n');
  const source = text.split('\n');
  check(lines[2] === whole[2] && lines[3] === whole[3] && lines[0] === source[0] && lines[5] === source[5],
        `Format Selection re-indents the chosen lines alone: ${JSON.stringify(lines)}`);
  await extension.deactivate();

  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
