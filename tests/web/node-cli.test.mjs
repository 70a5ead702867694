// The page's module (r2q-node.js, the page's own C++ and script) under node,
// byte for byte against the command line: the example, a generated 20 MB
// extraction, UTF-8 and UTF-16 copies, and the runs that give no file: a
// short record, an empty file, a heading alone, refused names, no memory.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const env = (name) => {
  assert.ok(process.env[name], `${name} is not set`);
  return process.env[name];
};
const M = createRequire(import.meta.url)(env('R2Q_MODULE'));
await M.pret;
const cli = env('R2Q_CLI');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'r2q-web-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

// The command line's output and its status for these bytes.
function byCli(bytes) {
  const input = path.join(tmp, 'in.csv'), output = path.join(tmp, 'out.csv');
  fs.writeFileSync(input, bytes);
  fs.rmSync(output, { force: true });
  const run = spawnSync(cli, [input, output], { encoding: 'utf8' });
  return { status: run.status, stderr: run.stderr, bytes: fs.existsSync(output) ? fs.readFileSync(output) : null };
}

async function byPage(bytes, name = 'extraction.csv', output = 'exportrv.csv') {
  const r = await M.Convertir(new Blob([bytes]), name, output, null);
  if (r.fichier) r.bytes = Buffer.from(await r.fichier.arrayBuffer());
  return r;
}

function utf16(text, bigEndian) {
  const le = Buffer.from('\uFEFF' + text, 'utf16le');
  return bigEndian ? le.swap16() : le;
}

const example = fs.readFileSync(env('R2Q_EXAMPLE'));
const exampleText = new TextDecoder('windows-1252').decode(example);
const samples = env('R2Q_SAMPLES');

const converting = [
  ['the example', () => example],
  ['20 MB generated', () => fs.readFileSync(path.join(samples, '20M.csv'))],
  ['UTF-8 copy of the example', () => Buffer.from(exampleText, 'utf8')],
  ['UTF-8 copy with its mark', () => Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(exampleText, 'utf8')])],
  ['UTF-16 LE copy', () => utf16(exampleText, false)],
  ['UTF-16 BE copy', () => utf16(exampleText, true)],
  // As a spreadsheet saves it again: no level found, the quotes sentence.
  ['the example without its quotes', () => Buffer.from(exampleText.replaceAll('"', ''), 'latin1')],
];

for (const [what, bytes] of converting) {
  test(`${what}: the command line's bytes`, async () => {
    const input = bytes();
    const expected = byCli(input);
    assert.equal(expected.status, 0, expected.stderr);
    const r = await byPage(input);
    assert.equal(r.etat, 'fait', JSON.stringify(r.erreur));
    assert.ok(r.bytes.equals(expected.bytes), `${r.bytes.length} bytes, the command line's ${expected.bytes.length}`);
    // The report the page shows is the command line's -v report, line for line.
    const report = spawnSync(cli, ['-v', path.join(tmp, 'in.csv'), path.join(tmp, 'out2.csv')], { encoding: 'utf8' });
    assert.deepEqual(r.rapport, report.stderr.trimEnd().split('\n'));
    if (what.includes('without its quotes')) assert.ok(r.rapport.some((l) => l.startsWith('Les guillemets manquent')));
  });
}

test('a short record: no file, the message and its line', async () => {
  const input = Buffer.from('entete\r\n' + exampleText.split('\r\n')[1] + '\r\nA;B\r\n', 'latin1');
  const expected = byCli(input);
  assert.equal(expected.status, 1);
  const r = await byPage(input, 'court.csv');
  assert.equal(r.etat, 'erreur');
  assert.equal(r.bytes, undefined);
  assert.deepEqual(r.erreur, ['Indice de liste hors limites (2)', 'court.csv, ligne 3']);
});

for (const [what, input] of [['an empty file', ''], ['a heading alone', 'entete;a;b\r\n'], ['a heading without line end', 'entete']]) {
  test(`${what}: nothing to convert, no file`, async () => {
    const expected = byCli(Buffer.from(input));
    assert.equal(expected.status, 0);
    assert.equal(expected.bytes, null);
    const r = await byPage(Buffer.from(input));
    assert.equal(r.etat, 'vide');
    assert.equal(r.bytes, undefined);
    assert.match(r.rapport[0], /^Rien à convertir/);
    assert.ok(r.rapport.includes('Enregistrements convertis : 0'));
  });
}

test('a character UTF-8 cannot give in Windows-1252: the line and the code', async () => {
  const r = await byPage(Buffer.from(exampleText.replace('DUBOIS', 'ŁUBOIS'), 'utf8'), 'u.csv');
  assert.equal(r.etat, 'erreur');
  assert.match(r.erreur[0], /^Fichier en UTF-8, ligne \d+ : caractère U\+0141 impossible à écrire en Windows-1252\.$/);
  assert.match(r.erreur[1], /^u\.csv, ligne \d+$/);
});

test('the names: the notice for a missing one, refused characters named, the field named', async () => {
  const cases = [
    [null, 'exportrv.csv', 'avis', 'entree', 'Indiquer un nom de fichier RV '],
    [null, '', 'avis', 'entree', 'Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO '],
    [example, '', 'avis', 'sortie', 'Indiquer un nom de fichier QUILDO '],
  ];
  for (const [file, output, etat, champ, avis] of cases) {
    const r = await M.Convertir(file && new Blob([file]), file ? 'x.csv' : '', output, null);
    assert.deepEqual([r.etat, r.champ, r.avis], [etat, champ, avis], output);
  }
  for (const c of ['\\', '/', ':', '*', '?', '"', '<', '>', '|']) {
    const r = await M.Convertir(new Blob([example]), 'x.csv', `export${c}rv.csv`, null);
    assert.deepEqual([r.etat, r.champ, r.erreur],
      ['erreur', 'sortie', [`Nom de fichier impossible sous Windows : Fichier pour QUILDO (caractère « ${c} »)`]]);
  }
  const control = await M.Convertir(new Blob([example]), 'x.csv', 'export\trv.csv', null);
  assert.deepEqual(control.erreur, ['Nom de fichier impossible sous Windows : Fichier pour QUILDO (caractère U+0009)']);
  const lodz = await M.Convertir(new Blob([example]), 'x.csv', 'Łódź.csv', null);
  assert.deepEqual(lodz.erreur, ['Nom de fichier impossible à écrire en Windows-1252 : Fichier pour QUILDO (caractère U+0141)']);
  // Accents, « Œ » and « € » are names like any other; the chosen file's
  // name only labels the messages, '?' for what Windows-1252 lacks.
  assert.equal((await byPage(example, 'x.csv', 'élèves Œ €.csv')).etat, 'fait');
  const label = await byPage(Buffer.from('h\r\nA;B\r\n'), 'Łódź.csv');
  assert.equal(label.erreur[1], '?ódź.csv, ligne 2'.replace('ź', '?'));
});

test('over the largest file the page states: refused from its size, nothing read; the next run works', async () => {
  const huge = { size: 2e9 + 1, stream() { throw new Error('read'); } };
  const r = await M.Convertir(huge, 'gros.csv', 'exportrv.csv', null);
  assert.deepEqual([r.etat, r.champ, r.erreur], ['erreur', 'entree',
    ['Extraction trop grande pour la page : elle en convertit une de 2 Go au plus (2 000 000 000 octets).']]);
  assert.ok((await byPage(example)).bytes.equals(byCli(example).bytes));
});

test('a file changed since it was chosen (read refused, grown, shortened): refused, the chooser named', async () => {
  const ten = () => new Blob(['0123456789']).stream();
  const changed = [
    ['a read refused', { size: 10, stream: () => new ReadableStream({ pull(c) { c.error(new Error('NotReadableError')); } }) }],
    ['grown', { size: 5, stream: ten }],
    ['shortened', { size: 20, stream: ten }],
  ];
  for (const [what, file] of changed) {
    const r = await M.Convertir(file, 'extraction.csv', 'exportrv.csv', null);
    assert.deepEqual([r.etat, r.champ, r.erreur, r.fichier], ['erreur', 'entree',
      ["L'extraction a changé depuis qu'elle a été choisie : la choisir de nouveau."], undefined], what);
  }
  assert.ok((await byPage(example)).bytes.equals(byCli(example).bytes));
});

test('names a browser or Windows would change: refused, the field named; names kept whole pass', async () => {
  const refused = [
    [' exportrv.csv', "Nom de fichier que le navigateur changerait : Fichier pour QUILDO (espace ou point au début ou à la fin)"],
    ['exportrv.csv ', "Nom de fichier que le navigateur changerait : Fichier pour QUILDO (espace ou point au début ou à la fin)"],
    ['exportrv.', "Nom de fichier que le navigateur changerait : Fichier pour QUILDO (espace ou point au début ou à la fin)"],
    ['.exportrv', "Nom de fichier que le navigateur changerait : Fichier pour QUILDO (espace ou point au début ou à la fin)"],
    ['.', "Nom de fichier que le navigateur changerait : Fichier pour QUILDO (espace ou point au début ou à la fin)"],
    ['..', "Nom de fichier que le navigateur changerait : Fichier pour QUILDO (espace ou point au début ou à la fin)"],
    ['   ', "Nom de fichier que le navigateur changerait : Fichier pour QUILDO (espace ou point au début ou à la fin)"],
    ['~', 'Nom de fichier que le navigateur changerait : Fichier pour QUILDO (« ~ » au début)'],
    ['~x.csv', 'Nom de fichier que le navigateur changerait : Fichier pour QUILDO (« ~ » au début)'],
    ['a  b.csv', 'Nom de fichier que le navigateur changerait : Fichier pour QUILDO (deux espaces de suite)'],
    ['a\u00a0b.csv', 'Nom de fichier que le navigateur changerait : Fichier pour QUILDO (espace insécable)'],
    ['a%20b.csv', 'Nom de fichier que le navigateur changerait : Fichier pour QUILDO (caractère « % »)'],
    ['a\u00adb.csv', 'Nom de fichier que le navigateur changerait : Fichier pour QUILDO (caractère U+00AD)'],
    ['a\u007fb.csv', 'Nom de fichier que le navigateur changerait : Fichier pour QUILDO (caractère U+007F)'],
    ['a\u0081b.csv', 'Nom de fichier que le navigateur changerait : Fichier pour QUILDO (caractère U+0081)'],
    ['CON', 'Nom de fichier réservé par Windows : Fichier pour QUILDO (« CON »)'],
    ['nul.csv', 'Nom de fichier réservé par Windows : Fichier pour QUILDO (« nul »)'],
    ['COM1.csv', 'Nom de fichier réservé par Windows : Fichier pour QUILDO (« COM1 »)'],
    ['lpt9.tar.gz', 'Nom de fichier réservé par Windows : Fichier pour QUILDO (« lpt9 »)'],
    ['Aux .csv', 'Nom de fichier réservé par Windows : Fichier pour QUILDO (« Aux »)'],
    ['COM².csv', 'Nom de fichier réservé par Windows : Fichier pour QUILDO (« COM² »)'],
    ['€'.repeat(77) + '.csv', 'Nom de fichier trop long : Fichier pour QUILDO (80 caractères au plus)'],
  ];
  for (const [name, message] of refused) {
    const r = await M.Convertir(new Blob([example]), 'x.csv', name, null);
    assert.deepEqual([r.etat, r.champ, r.erreur], ['erreur', 'sortie', [message]], JSON.stringify(name));
  }
  for (const name of ['CONSOLE.csv', 'com10.csv', 'COM0.csv', 'x.con', 'x~.csv', 'a . b.csv', '€'.repeat(76) + '.csv'])
    assert.equal((await byPage(example, 'x.csv', name)).etat, 'fait', name);
});

test('a lone surrogate in the name is refused as itself, not fused with the next character', async () => {
  for (const [name, code] of [['a\uD800b.csv', 'D800'], ['a\uDC00b.csv', 'DC00'], ['ab.csv\uD83D', 'D83D']]) {
    const r = await M.Convertir(new Blob([example]), 'x.csv', name, null);
    assert.deepEqual(r.erreur, [`Nom de fichier impossible à écrire en Windows-1252 : Fichier pour QUILDO (caractère U+${code})`], code);
  }
  // A pair is one character, named by its code point.
  const pair = await M.Convertir(new Blob([example]), 'x.csv', 'a\u{1F600}.csv', null);
  assert.deepEqual(pair.erreur, ['Nom de fichier impossible à écrire en Windows-1252 : Fichier pour QUILDO (caractère U+1F600)']);
});

test('the counts by level for the table: the -v lines, the warning apart', async () => {
  const bare = Buffer.from(exampleText.replaceAll('"', ''), 'latin1');
  for (const input of [example, bare]) {
    const r = await byPage(input);
    const counts = r.niveaux.map(([code, nom, n]) => (code ? `  ${code} "${nom}" : ${n}` : `  ${nom} : ${n}`));
    const from = r.rapport.findIndex((l) => l.startsWith('Enregistrements convertis'));
    assert.deepEqual(counts, r.rapport.slice(from + 1));
    assert.equal(r.rapport[from], `Enregistrements convertis : ${r.enregistrements}`);
    assert.deepEqual(r.attention, input === bare ? r.rapport.slice(0, from) : []);
  }
});

test('read as a stream: the progress reaches the size', async () => {
  const input = fs.readFileSync(path.join(samples, '20M.csv'));
  const seen = [];
  const r = await M.Convertir(new Blob([input]), 'x.csv', 'o.csv', (done, size) => seen.push([done, size]));
  assert.equal(r.etat, 'fait');
  assert.ok(seen.length >= 1, 'no progress told');
  assert.deepEqual(seen.at(-1), [input.length, input.length]);
});
