// The TAVLO extension: starts `tavlo --lsp` through vscode-languageclient
// for BASIC modules (.bas, .bi, .bm) and hands it the tavlo.* settings; the
// server formats documents and selections and reports broken nesting.
'use strict';

const fs = require('fs');
const path = require('path');
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

/** The settings the server reads, from the tavlo.* configuration. */
function serverSettings(configuration) {
  return {
    dialect: configuration.get('dialect', 'qb'),
    firstTab: configuration.get('firstTab', 5),
    indent: configuration.get('indent', 3),
    style: configuration.get('style', 'classic'),
    indentStyle: configuration.get('indentStyle', 'space'),
    caseIndent: configuration.get('caseIndent', false),
    labelIndent: configuration.get('labelIndent', false),
    keywordCase: configuration.get('keywordCase', 'keep'),
  };
}

/** The tavlo program: `configured` when set, else the first tavlo on `searchPath`; null when none is there. */
function findServer(configured, searchPath, platform = process.platform) {
  const runnable = (file) => {
    try {
      return fs.statSync(file).isFile() && (platform === 'win32' || (fs.accessSync(file, fs.constants.X_OK), true));
    } catch {
      return false;
    }
  };
  if (configured) return runnable(configured) ? configured : null;
  const names = platform === 'win32' ? ['tavlo.exe', 'tavlo.cmd', 'tavlo'] : ['tavlo'];
  for (const folder of (searchPath || '').split(path.delimiter)) {
    if (!folder) continue;
    for (const name of names) {
      const file = path.join(folder, name);
      if (runnable(file)) return file;
    }
  }
  return null;
}

/** What the user is told when no server can be started. */
function missingServerText(configured) {
  return configured
    ? `TAVLO: the program set in tavlo.path (${configured}) cannot be run. Correct the setting or clear it to use tavlo from PATH.`
    : 'TAVLO: no tavlo program was found on PATH. Install tavlo or set tavlo.path to the program.';
}

/**
 * The client's options: BASIC modules by name whatever language id an
 * editor gave them (another extension may own .bas), and this extension's own id.
 */
function clientOptions(configuration) {
  return {
    documentSelector: [
      { language: 'tavlo-basic' },
      { scheme: 'file', pattern: '**/*.{bas,bi,bm,BAS,BI,BM,Bas,Bi,Bm}' },
      { scheme: 'untitled', language: 'tavlo-basic' },
    ],
    initializationOptions: serverSettings(configuration),
    synchronize: { configurationSection: 'tavlo' },
  };
}

let client = null;

async function activate(context) {
  const configuration = vscode.workspace.getConfiguration('tavlo');
  const configured = configuration.get('path', '');
  const command = findServer(configured, process.env.PATH);
  if (!command) {
    vscode.window.showErrorMessage(missingServerText(configured));
    return;
  }
  client = new LanguageClient('tavlo', 'TAVLO', { command, args: ['--lsp'] }, clientOptions(configuration));
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration((event) => {
      if (event.affectsConfiguration('tavlo.path')) {
        vscode.window.showInformationMessage('TAVLO: reload the window to start the server from the new tavlo.path.');
      }
    }),
  );
  await client.start();
}

async function deactivate() {
  if (client) await client.stop();
  client = null;
}

module.exports = { activate, deactivate, findServer, serverSettings, clientOptions, missingServerText };
