// Writes ../src/icons.js: the inner markup of each icon the page draws, taken
// from the installed lucide-static set, plus the page's own "reset-x".
// Usage: node make-icons.mjs [output file]
import { existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const setDir = join(here, 'node_modules', 'lucide-static');
const output = process.argv[2] ?? join(here, '..', 'src', 'icons.js');

const FROM_SET = ['folder-plus', 'file-plus', 'monitor', 'sun', 'moon'];

// The circular arrow shrunk to the upper left, a disc in the strip's colour
// masking it under the badge, and a ringed cross whose cross is always red.
const RESET_X =
  '<g transform="translate(-1.6 -2.2) scale(0.78)" stroke-width="1.282">' +
  '<path d="M21 12a9 9 0 1 1-9-9c2.52 0 4.93 1 6.74 2.74L21 8"/><path d="M21 3v5h-5"/></g>' +
  '<circle cx="17.4" cy="17.4" r="7.3" stroke="none" style="fill: var(--band)"/>' +
  '<g transform="translate(10.2 10.2) scale(0.6)" stroke-width="1.667"><circle cx="12" cy="12" r="10"/></g>' +
  '<g transform="translate(10.2 10.2) scale(0.6)" stroke-width="1.667" style="stroke: var(--danger)">' +
  '<path d="m15 9-6 6"/><path d="m9 9 6 6"/></g>';

function innerMarkup(name) {
  const svg = readFileSync(join(setDir, 'icons', `${name}.svg`), 'utf8');
  const open = svg.indexOf('<svg');
  const start = svg.indexOf('>', open) + 1;
  const end = svg.lastIndexOf('</svg>');
  if (open < 0 || start <= 0 || end < start) throw new Error(`${name}.svg is not an SVG drawing`);
  return svg
    .slice(start, end)
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .map((line) => line.replace(/\s*\/>$/, '/>'))
    .join('');
}

const version = JSON.parse(readFileSync(join(setDir, 'package.json'), 'utf8')).version;
const licence = readFileSync(join(setDir, 'LICENSE'), 'utf8').trim().replaceAll('*/', '* /');

const icons = Object.fromEntries(FROM_SET.map((name) => [name, innerMarkup(name)]));
icons['reset-x'] = RESET_X;

const body =
  `/* Icon shapes: ${FROM_SET.join(', ')} are from lucide-static ${version};\n` +
  ` * "reset-x" is Korvane's own. Generated at build time; do not edit.\n *\n` +
  licence.split('\n').map((line) => (line ? ` * ${line}` : ' *')).join('\n') +
  '\n */\n' +
  'export const ICONS = {\n' +
  Object.entries(icons)
    .map(([name, markup]) => `  ${JSON.stringify(name)}: ${JSON.stringify(markup)},`)
    .join('\n') +
  '\n};\n';

// Left alone when unchanged, so the application is not rebuilt for nothing;
// otherwise written beside and renamed, so a reader never sees half a file.
if (!existsSync(output) || readFileSync(output, 'utf8') !== body) {
  writeFileSync(`${output}.tmp`, body);
  renameSync(`${output}.tmp`, output);
}
