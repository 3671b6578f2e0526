// Joins ES modules into one. Browsers load no module files into a page opened
// from file://, so the page and the embeddable player each ship as a single
// module with the WebAssembly inside.
//
//   node bundle.mjs --output OUT [--page index.html --style style.css] MODULE...
//
// The modules come in dependency order. Their imports of one another
// (import/export ... from './name.js') are dropped, since the names are then
// in one scope, and so is the emscripten glue's default export. With --page,
// the joined module and the stylesheet take the places of the page's
// <script type="module" src="..."> and <link rel="stylesheet" href="...">.
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { basename, dirname } from 'node:path';

const options = { modules: [] };
const args = process.argv.slice(2);
while (args.length > 0) {
  const arg = args.shift();
  if (arg === '--output' || arg === '--page' || arg === '--style') options[arg.slice(2)] = args.shift();
  else options.modules.push(arg);
}
if (!options.output || options.modules.length === 0 || !options.page !== !options.style) {
  console.error('usage: bundle.mjs --output OUT [--page HTML --style CSS] MODULE...');
  process.exit(2);
}

function fail(message) {
  console.error(`bundle.mjs: ${message}`);
  process.exit(1);
}

const localLink =
  /^(?:import|export)\s+(?:\{[^}]*\}|[\w$]+)\s+from\s+['"]\.\/([\w.-]+\.js)['"];?[ \t]*$/gm;
const defaultExport = /^export default [\w$]+;[ \t]*$/gm;

const joined = [];
const included = new Set();
for (const path of options.modules) {
  let text = readFileSync(path, 'utf8');
  text = text.replace(localLink, (line, name) => {
    if (!included.has(name)) fail(`${path} imports ${name}, which is not before it`);
    return '';
  });
  text = text.replace(defaultExport, '');
  if (/^\s*(?:import|export)\b[^;]*?\bfrom\s+['"]\.\.?\//m.test(text)) fail(`${path}: an import bundle.mjs cannot join`);
  joined.push(`// ${basename(path)}\n${text.trim()}\n`);
  included.add(basename(path));
}
let output = joined.join('\n');

if (options.page) {
  if (/<\/(script|style)/i.test(output)) fail('the module contains a closing tag');
  const css = readFileSync(options.style, 'utf8');
  const entry = basename(options.modules[options.modules.length - 1]);
  let page = readFileSync(options.page, 'utf8');
  const literal = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const put = (element, replacement) => {
    if (!element.test(page)) fail(`${options.page} has no ${element}`);
    page = page.replace(element, () => replacement);
  };
  put(new RegExp(`<link rel="stylesheet" href="${literal(basename(options.style))}">`), `<style>\n${css}</style>`);
  put(new RegExp(`<script type="module" src="${literal(entry)}"></script>`),
      `<script type="module">\n${output}</script>`);
  output = page;
}

mkdirSync(dirname(options.output), { recursive: true });
const partial = `${options.output}.partial`;
writeFileSync(partial, output);
renameSync(partial, options.output);
