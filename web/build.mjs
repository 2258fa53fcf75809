// Bundles the playground into one directory that loads from file:// as
// from any static host: index.html, and playground.js holding the page's
// code, the editor, and the worker's code with the engine's WebAssembly
// inside it as text (started from a Blob, since file:// refuses a worker
// script fetched by name).
// Usage: node build.mjs BUILT-tavlo.js OUT-DIR
import { build } from 'esbuild';
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [engine, out] = process.argv.slice(2).map((path) => resolve(path));
if (!engine || !out) {
  console.error('usage: node build.mjs BUILT-tavlo.js OUT-DIR');
  process.exit(2);
}
mkdirSync(out, { recursive: true });

const worker = await build({
  entryPoints: [join(here, 'src/worker.js')],
  bundle: true,
  format: 'iife',
  minify: true,
  write: false,
  alias: { 'tavlo-wasm': engine },
  logLevel: 'warning',
});

await build({
  entryPoints: [join(here, 'src/main.js')],
  bundle: true,
  format: 'iife',
  minify: true,
  outfile: join(out, 'playground.js'),
  loader: { '.BAS': 'text' },
  plugins: [
    {
      name: 'worker-source',
      setup(b) {
        b.onResolve({ filter: /^tavlo-worker$/ }, () => ({ path: 'tavlo-worker', namespace: 'worker' }));
        b.onLoad({ filter: /.*/, namespace: 'worker' }, () => ({
          contents: worker.outputFiles[0].text,
          loader: 'text',
        }));
      },
    },
  ],
  logLevel: 'warning',
});
copyFileSync(join(here, 'index.html'), join(out, 'index.html'));
