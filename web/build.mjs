// Bundles the playground into a folder of static files: `node build.mjs SITE`. The page's script
// and CodeMirror in one file, the lexer in a chunk it loads, the package's WebAssembly beside them.
import { copyFileSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] ?? join(here, '..', 'build/js/site'));
mkdirSync(site, { recursive: true });
// Chunks of an earlier build would be left lying about under other names.
for (const name of readdirSync(site)) {
  if (/^chunk-.*\.js$/.test(name)) rmSync(join(site, name));
}
rmSync(join(site, 'exprlex'), { recursive: true, force: true });

// The package is linked from ../js, whose own node_modules may hold another copy of the CodeMirror
// packages: every import of them resolves from here, so that the page has one of each.
const oneCopy = {
  name: 'one-copy',
  setup(b) {
    b.onResolve({ filter: /^@(codemirror|lezer|marijn)\/|^(style-mod|w3c-keyname|crelt)$/ }, (args) => {
      if (args.pluginData === 'here') return undefined;
      return b.resolve(args.path, { kind: args.kind, resolveDir: here, pluginData: 'here' });
    });
  },
};

await build({
  entryPoints: [join(here, 'playground.js')],
  outdir: site,
  bundle: true,
  splitting: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  // The package reads its module with Node's fs only under Node.
  external: ['node:*'],
  plugins: [oneCopy],
  logLevel: 'warning',
});
for (const file of ['index.html', 'playground.css']) copyFileSync(join(here, file), join(site, file));
copyFileSync(join(here, 'node_modules/exprlex/exprlex.wasm'), join(site, 'exprlex.wasm'));
