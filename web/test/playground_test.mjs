// Drives the built playground in headless Chromium from file://, as a user
// would: pastes real modules, opens files, changes the settings, and
// compares every result byte for byte with the filter's output for the
// same bytes and settings (`tavlo --dialect D - FIRSTTAB INDENT`); checks
// the nesting problems shown, the refusal of a UTF-16 module, a CP437
// module kept as bytes, the saved file, the settings kept in the URL.
// Usage: node playground_test.mjs TAVLO PAGE-DIR SOURCE-DIR [SCREENSHOT.png] [GENERATED-DIR]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [tavlo, pageDir, sourceDir, screenshot, generatedDir] = process.argv.slice(2).map((p) => p && resolve(p));
let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) passed += 1;
  else {
    failed += 1;
    console.error(`FAIL: ${what}`);
  }
}

function filter(bytes, dialect, firstTab, indent, extra = []) {
  const run = spawnSync(tavlo, ['--dialect', dialect, ...extra, '-', String(firstTab), String(indent)], {
    input: bytes,
    maxBuffer: 1 << 28,
  });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString() };
}

const modules = [
  ...readdirSync(join(sourceDir, 'tests/data'))
    .filter((name) => name.endsWith('.BAS'))
    .map((name) => join(sourceDir, 'tests/data', name)),
  join(sourceDir, 'examples/INVENTRY.BAS'),
];

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});
const page = await browser.newPage();
await page.setViewport({ width: 1400, height: 820 });
const errors = [];
page.on('pageerror', (error) => errors.push(String(error)));
const url = pathToFileURL(join(pageDir, 'index.html')).href;

async function runs() {
  return Number(await page.$eval('#status', (s) => s.dataset.run));
}
// Does `act`, then waits for the formatting it started to be shown.
async function after(act) {
  const before = await runs();
  await act();
  await page.waitForFunction((n) => Number(document.getElementById('status').dataset.run) > n, { timeout: 20000 }, before);
  // A change typed during a formatting runs once more after it.
  await new Promise((r) => setTimeout(r, 20));
  await page.waitForFunction(() => true);
}
async function resultBytes() {
  return Buffer.from(await page.evaluate(() => Array.from(window.tavloPlayground.resultBytes())));
}
async function paste(text) {
  await after(() =>
    page.evaluate((t) => {
      const content = document.querySelector('#source .cm-content');
      content.focus();
      const range = document.createRange();
      range.selectNodeContents(content);
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      document.execCommand('selectAll');
      const data = new DataTransfer();
      data.setData('text/plain', t);
      content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, text),
  );
}
// Sets the form's inputs as a user would and tells the form once; the
// formatting it starts is waited for by settle().
async function setSettings(values) {
  await page.evaluate((entries) => {
    let changed = false;
    for (const [key, v] of entries) {
      const input = document.getElementById(key);
      const old = input.type === 'checkbox' ? input.checked : input.value;
      if (String(old) === String(v)) continue;
      if (input.type === 'checkbox') input.checked = v;
      else input.value = String(v);
      changed = true;
    }
    if (changed) document.getElementById('settings').dispatchEvent(new Event('change', { bubbles: true }));
  }, Object.entries(values));
}
async function shownProblems() {
  return page.$$eval('#problems li', (items) => items.map((i) => i.textContent));
}
async function settle() {
  // No formatting is waiting or running once two checks apart see one run count.
  for (;;) {
    const a = await runs();
    await new Promise((r) => setTimeout(r, 200));
    if ((await runs()) === a) return;
  }
}

await page.goto(url);
await page.waitForFunction(() => Number(document.getElementById('status').dataset.run) >= 1, { timeout: 30000 });
check(errors.length === 0, `the page loads without errors: ${errors.join('; ')}`);

// The defaults of the form are the command line's.
const defaults = await page.evaluate(() => window.tavloPlayground.settings());
check(defaults.dialect === 'qb' && defaults.firstTab === 5 && defaults.indent === 3 && defaults.style === 'classic' &&
      defaults.keywordCase === 'keep' && defaults.indentStyle === 'space' && !defaults.caseIndent && !defaults.labelIndent,
      `the defaults are the command line's: ${JSON.stringify(defaults)}`);

// Real modules pasted, in every dialect, with the default numbers and others.
let compared = 0;
for (const path of modules) {
  const bytes = readFileSync(path);
  const text = bytes.toString('latin1');
  for (const dialect of ['qb', 'qb64', 'fb']) {
    for (const [firstTab, indent] of [[5, 3], [2, 4]]) {
      await setSettings({ dialect, firstTab, indent });
      await paste(text);
      await settle();
      const expected = filter(bytes, dialect, firstTab, indent);
      const got = await resultBytes();
      const where = `${path} --dialect ${dialect} - ${firstTab} ${indent}`;
      check(expected.status === 0 && got.equals(expected.stdout), `the page's result is the filter's for ${where}`);
      const shownText = await page.evaluate(() => window.tavloPlayground.shownResult());
      check(shownText === expected.stdout.toString('latin1').replace(/\r\n/g, '\n'), `the result pane shows it for ${where}`);
      const problems = expected.stderr.split('\n').filter(Boolean).map((l) => l.replace(/^-:/, ''));
      const shown = await shownProblems();
      check(JSON.stringify(shown) === JSON.stringify(problems), `the problems are the filter's for ${where}: ${shown} / ${problems}`);
      compared += 1;
    }
  }
}
console.log(`${compared} pasted modules compared with the filter`);

// The nesting problems are marks in the source too.
await setSettings({ dialect: 'qb', firstTab: 5, indent: 3 });
await paste(readFileSync(join(sourceDir, 'tests/data/NESTING.BAS')).toString('latin1'));
await settle();
const marks = await page.$$eval('#source .cm-lintRange', (m) => m.length);
const listed = await shownProblems();
check(listed.length > 0 && marks >= listed.length, `each nesting problem is marked in the source (${marks} marks, ${listed.length} listed)`);

// The layout settings are sent to the engine under the names of the
// options.
for (const [key, value, option] of [
  ['style', 'modern', ['--style', 'modern']],
  ['keywordCase', 'upper', ['--keyword-case', 'upper']],
]) {
  check(spawnSync(tavlo, [...option, '-'], { input: '' }).status === 0, `the filter takes ${option.join(' ')}`);
  const bytes = readFileSync(join(sourceDir, 'examples/INVENTRY.BAS'));
  await setSettings({ [key]: value });
  await paste(bytes.toString('latin1'));
  await settle();
  check((await resultBytes()).equals(filter(bytes, 'qb', 5, 3, option).stdout), `the page's result is the filter's with ${option.join(' ')}`);
  await setSettings({ [key]: key === 'style' ? 'classic' : 'keep' });
}

// A CP437 module with a Ctrl-Z tail, opened as a file, stays bytes: the
// result and the saved file are the filter's.
const work = mkdtempSync(join(tmpdir(), 'tavlo-web-'));
const cp437 = Buffer.concat([
  Buffer.from('\' Gr\x81\xe1e \xc9\xcd\xbb\r\nFOR i = 1 TO 3: PRINT "\xb0\xb1\xb2 \x9b"; i: NEXT\r\nIF i THEN\r\nPRINT "\xe0\xe1"\r\nEND IF\r\n', 'latin1'),
  Buffer.from([0x1a, 0x80, 0xff, 0x0d, 0x0a]),
]);
writeFileSync(join(work, 'GRUSS.BAS'), cp437);
await after(async () => (await page.$('#file')).uploadFile(join(work, 'GRUSS.BAS')));
await settle();
check((await page.evaluate(() => window.tavloPlayground.settings().encoding)) === 'cp437', 'a module that is not UTF-8 is read as CP437');
const cpExpected = filter(cp437, 'qb', 5, 3).stdout;
check((await resultBytes()).equals(cpExpected), 'the CP437 module\'s result is the filter\'s, byte for byte');
const downloads = join(work, 'downloads');
const session = await page.createCDPSession();
await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
await page.click('#save');
for (let i = 0; i < 100 && !existsSync(join(downloads, 'GRUSS.BAS')); i++) await new Promise((r) => setTimeout(r, 100));
check(existsSync(join(downloads, 'GRUSS.BAS')) && readFileSync(join(downloads, 'GRUSS.BAS')).equals(cpExpected),
      'the saved file holds the filter\'s bytes');

// Generated modules of any bytes, opened as files, in every dialect: the
// result or the refusal is the filter's.
// Each dialect in both styles, and with a keyword case.
const layoutDefaults = { style: 'classic', indentStyle: 'space', caseIndent: false, labelIndent: false, keywordCase: 'keep' };
const layouts = [];
for (const dialect of ['qb', 'qb64', 'fb']) {
  layouts.push([dialect, layoutDefaults, []]);
  layouts.push([dialect, { ...layoutDefaults, style: 'modern' }, ['--style', 'modern']]);
  layouts.push([dialect, { ...layoutDefaults, keywordCase: 'mixed' }, ['--keyword-case', 'mixed']]);
  layouts.push([dialect, { ...layoutDefaults, style: 'modern', indentStyle: 'tab', caseIndent: true, labelIndent: true, keywordCase: 'upper' },
    ['--style', 'modern', '--indent-style', 'tab', '--case-indent', '--label-indent', '--keyword-case', 'upper']]);
}
if (generatedDir) {
  let opened = 0;
  for (const name of readdirSync(generatedDir).sort()) {
    const bytes = readFileSync(join(generatedDir, name));
    for (const [dialect, layout, options] of layouts) {
      await setSettings({ dialect, ...layout });
      await settle();
      await after(async () => (await page.$('#file')).uploadFile(join(generatedDir, name)));
      await settle();
      const expected = filter(bytes, dialect, 5, 3, options);
      const where = `${name} (${bytes.length} bytes) --dialect ${dialect} ${options.join(' ')}`;
      if (expected.status === 0) {
        check((await resultBytes()).equals(expected.stdout), `the page's result is the filter's for ${where}`);
        const problems = expected.stderr.split('\n').filter(Boolean).map((l) => l.replace(/^-:/, ''));
        check(JSON.stringify(await shownProblems()) === JSON.stringify(problems), `the problems are the filter's for ${where}`);
      } else {
        const refused = await page.$eval('#refusal', (r) => !r.hidden);
        check(refused && (await resultBytes()).length === 0, `the page refuses what the filter refuses: ${where}`);
      }
      opened += 1;
    }
  }
  console.log(`${opened} generated modules opened and compared with the filter`);
  await setSettings(layoutDefaults);
}

// A UTF-16 module is refused, plainly, and nothing can be saved.
writeFileSync(join(work, 'WIDE.BAS'), Buffer.from('\xff\xfeP\x00R\x00\r\x00\n\x00', 'latin1'));
await after(async () => (await page.$('#file')).uploadFile(join(work, 'WIDE.BAS')));
await settle();
const refusal = await page.$eval('#refusal', (r) => (r.hidden ? '' : r.textContent));
check(/UTF-16/.test(refusal) && refusal.startsWith('Not re-indented'), `a UTF-16 module is refused plainly: "${refusal}"`);
check(await page.$eval('#save', (b) => b.disabled), 'nothing can be saved after a refusal');
check(filter(readFileSync(join(work, 'WIDE.BAS')), 'qb', 5, 3).status === 2, 'the filter refuses it too');

// The settings and the source are kept in the URL: the link opens them again.
const shared = readFileSync(join(sourceDir, 'tests/data/FBSHAPES.BAS'));
await setSettings({ dialect: 'fb', firstTab: 3, indent: 2, lineEnds: 'lf' });
await paste(shared.toString('latin1'));
await settle();
await new Promise((r) => setTimeout(r, 600));
const link = page.url();
check(/dialect=fb/.test(link) && /code=/.test(link), `the page address holds the settings and the source: ${link.slice(0, 120)}`);
const second = await browser.newPage();
await second.goto('about:blank');
await second.goto(link);
await second.waitForFunction(() => Number(document.getElementById('status').dataset.run) >= 1, { timeout: 30000 });
await new Promise((r) => setTimeout(r, 300));
const reopened = await second.evaluate(() => ({ settings: window.tavloPlayground.settings(), result: Array.from(window.tavloPlayground.resultBytes()) }));
check(reopened.settings.dialect === 'fb' && reopened.settings.firstTab === 3 && reopened.settings.indent === 2,
      `the link gives the settings back: ${JSON.stringify(reopened.settings)}`);
check(Buffer.from(reopened.result).equals(filter(shared, 'fb', 3, 2).stdout), 'the link gives the source back, formatted as before');
await second.close();
// Local storage: the page opened again without the link has them too.
const third = await browser.newPage();
await third.goto(url);
await third.waitForFunction(() => Number(document.getElementById('status').dataset.run) >= 1, { timeout: 30000 });
const kept = await third.evaluate(() => ({ settings: window.tavloPlayground.settings(), result: Array.from(window.tavloPlayground.resultBytes()) }));
check(kept.settings.dialect === 'fb' && kept.settings.firstTab === 3 && kept.settings.lineEnds === 'lf' &&
      Buffer.from(kept.result).equals(filter(shared, 'fb', 3, 2).stdout), `local storage gives the settings and the source back: ${JSON.stringify(kept.settings)}`);
await third.close();

// One megabyte of real modules: the result is the filter's; the time the
// worker took is reported, not judged (speed belongs to bench/).
const parts = modules.filter((p) => filter(readFileSync(p), 'qb', 5, 3).stderr === '').map((p) => readFileSync(p).toString('latin1').replace(/\r\n/g, '\n'));
let big = '';
while (big.length < 1 << 20) big += parts.join('');
await setSettings({ dialect: 'qb', firstTab: 5, indent: 3, lineEnds: 'lf' });
await paste(big);
await settle();
check((await resultBytes()).equals(filter(Buffer.from(big, 'latin1'), 'qb', 5, 3).stdout), 'one megabyte: the result is the filter\'s');
console.log(`one megabyte: ${await page.$eval('#status', (s) => s.textContent)}`);

// The picture for the README: an example with a nesting problem, as diff too.
if (screenshot) {
  await setSettings({ lineEnds: 'crlf' });
  await paste('\' A loop left open and an END IF too many\r\nFOR i = 1 TO 10\r\nIF i MOD 2 = 0 THEN PRINT i;: PRINT "even"\r\nSELECT CASE i\r\nCASE 1: PRINT "one" \' the first\r\nCASE ELSE\r\nPRINT "more"\r\nEND SELECT\r\nEND IF\r\n');
  await settle();
  await page.screenshot({ path: screenshot });
  console.log(`screenshot: ${screenshot}`);
}
await page.click('#view-diff');
check((await page.$$('#diff .cm-mergeView')).length === 1, 'the diff view shows the source and the result');
check(errors.length === 0, `no error on the page: ${errors.join('; ')}`);

await browser.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
