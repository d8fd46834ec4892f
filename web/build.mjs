// Builds a page's template: the page's script with its npm packages bundled in, and its
// style, inlined into one HTML file. The host fills in the title and the record.
//   node build.mjs PAGE OUTPUT.html    PAGE: a folder here (replay, report) with page.html,
//                                      page.css and PAGE.js
import { build } from 'esbuild';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [name, out] = process.argv.slice(2);
if (!name || !out) {
  console.error('usage: node build.mjs PAGE OUTPUT.html');
  process.exit(2);
}
const folder = join(here, name);
const result = await build({
  entryPoints: [join(folder, `${name}.js`)],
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
const style = readFileSync(join(folder, 'page.css'), 'utf8') + file('.css');
const page = readFileSync(join(folder, 'page.html'), 'utf8')
  .replace('@STYLE@', () => style.replace(/<\/(style)/gi, '<\\/$1'))
  .replace('@SCRIPT@', () => script);
mkdirSync(dirname(out), { recursive: true });
writeFileSync(out, page);
