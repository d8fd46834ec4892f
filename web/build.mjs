// Builds the replay page's template: the page's script with three.js and uPlot bundled in,
// and its style, inlined into one HTML file. The host fills in the title and the run's record.
import { build } from 'esbuild';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2];
if (!out) {
  console.error('usage: node build.mjs OUTPUT.html');
  process.exit(2);
}
const result = await build({
  entryPoints: [join(here, 'replay/replay.js')],
  bundle: true,
  minify: true,
  format: 'iife',
  target: 'es2020',
  write: false,
  outdir: 'out',
  legalComments: 'none',
  loader: { '.css': 'css' },
});
const file = (ext) => result.outputFiles.find((f) => f.path.endsWith(ext))?.text ?? '';
// Inline scripts and styles must not close their own element.
const script = file('.js').replace(/<\/(script)/gi, '<\\/$1');
const style = readFileSync(join(here, 'replay/page.css'), 'utf8') + file('.css');
const page = readFileSync(join(here, 'replay/page.html'), 'utf8')
  .replace('@STYLE@', () => style.replace(/<\/(style)/gi, '<\\/$1'))
  .replace('@SCRIPT@', () => script);
mkdirSync(dirname(out), { recursive: true });
writeFileSync(out, page);
