// The page in the system's Chromium and Firefox ESR, headless, opened from
// file://: a file chosen and converted to the command line's bytes, saved
// under the typed name; the file read as soon as chosen, one changed since refused
// the browsers would change refused, others kept whole on disk; the warning
// before a file without levels; what a screen reader is told, and axe-core's
// audit; only file:, data: and blob: requests. Run inside a network
// namespace of its own (scripts/test.d/60-web.sh); puppeteer-core downloads
// nothing, axe-core is read from node_modules.
// R2Q_PAGE, R2Q_CLI and R2Q_EXAMPLE name the page, a native command line and the example.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const env = (name) => {
  assert.ok(process.env[name], `${name} is not set`);
  return process.env[name];
};
const pageUrl = pathToFileURL(env('R2Q_PAGE')).href;
const cli = env('R2Q_CLI');
const example = env('R2Q_EXAMPLE');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'r2q-browsers-'));
const root = process.getuid && process.getuid() === 0;
const waitLimit = 60000;  // a loaded machine; each wait ends as soon as its condition holds

function expectedBytes(input) {
  const output = path.join(tmp, `cli-${path.basename(input)}`);
  const run = spawnSync(cli, [input, output], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return fs.readFileSync(output);
}

// What the page shows, for a failure's message.
const shownState = (tab) => tab.evaluate(() => JSON.stringify({
  avis: document.getElementById('avis').textContent, erreur: document.getElementById('erreur').textContent,
  annonce: document.getElementById('annonce').textContent.slice(0, 160),
  rapport: document.getElementById('rapport').textContent.slice(0, 80), focus: document.activeElement.id,
  busy: document.getElementById('convertir').getAttribute('aria-disabled'), file: document.getElementById('entree').files.length,
}));

// Waits until fn holds in the tab; says what the page showed otherwise.
async function until(tab, fn, what) {
  try {
    await tab.waitForFunction(fn, { timeout: waitLimit });
  } catch (e) {
    assert.fail(`${what}: not seen in ${waitLimit} ms (${e.message}); the page showed ${await shownState(tab)}`);
  }
}

// Polls the folder until the named download is complete, and says what it saw otherwise.
async function downloaded(folder, name) {
  const end = Date.now() + waitLimit;
  let seen = [];
  while (Date.now() < end) {
    seen = fs.readdirSync(folder);
    if (seen.includes(name) && !seen.some((f) => f.endsWith('.part') || f.endsWith('.crdownload')))
      return fs.readFileSync(path.join(folder, name));
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`no complete download ${name} in ${waitLimit} ms; the folder held: ${JSON.stringify(seen)}`);
}

// The command line's -v counts: [code, name, count], the last without a code.
function cliCounts(input) {
  const run = spawnSync(cli, ['-v', input, path.join(tmp, 'counts.csv')], { encoding: 'utf8' });
  return run.stderr.split('\n').filter((l) => l.startsWith('  ')).map((l) => {
    const level = /^ {2}(\S+) "(.*)" : (\d+)$/.exec(l);
    return level ? [level[1], level[2], level[3]] : ['', 'sans niveau', /(\d+)$/.exec(l)[1]];
  });
}

const axeSource = fs.readFileSync(new URL('./node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');

// axe-core's audit of the page as it stands: the rules that failed, with their nodes.
async function audit(tab) {
  const found = await tab.evaluate(async (source) => {
    if (!window.axe) (0, eval)(source);
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.map((v) => ({ id: v.id, nodes: v.nodes.map((n) => n.html.slice(0, 120)) }));
  }, axeSource);
  return found;
}

const browsers = {
  chromium: () => puppeteer.launch({
    browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true,
    args: [...(root ? ['--no-sandbox'] : []), '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
           '--disable-background-networking', '--disable-component-update', '--no-first-run',
           '--allow-file-access-from-files'],
  }),
  firefox: () => puppeteer.launch({
    browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
    env: { ...process.env, MOZ_DISABLE_NONLOCAL_CONNECTIONS: '1' },
    extraPrefsFirefox: {
      'network.dns.localDomains': 'firefox.settings.services.mozilla.com',
      // The downloads panel, opened by a download, would take the keys meant for the page.
      'browser.download.alwaysOpenPanel': false,
    },
  }),
};

// R2Q_BROWSERS (chromium,firefox by default) narrows the run.
const chosen = (process.env.R2Q_BROWSERS || 'chromium,firefox').split(',');
for (const [name, launch] of Object.entries(browsers).filter(([n]) => chosen.includes(n))) {
  let browser, context, downloads, page, requests, problems;

  // A tab on the page, ready. withoutDialog: Chromium's save dialog taken
  // away, so that it downloads as Firefox does.
  async function open({ withoutDialog = true, before } = {}) {
    const tab = await context.newPage();
    tab.on('pageerror', (e) => problems.push(String(e)));
    if (withoutDialog) await tab.evaluateOnNewDocument(() => { window.showSaveFilePicker = undefined; });
    if (before) await tab.evaluateOnNewDocument(before);
    await tab.goto(pageUrl);
    if (!before) await tab.waitForFunction(() => typeof Module !== 'undefined' && Module.Convertir);
    return tab;
  }

  before(async () => {
    browser = await launch();
    downloads = fs.mkdtempSync(path.join(tmp, `${name}-`));
    context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
    requests = [];
    problems = [];
    page = await context.newPage();
    if (name === 'chromium') {
      // CDP reports file:, data: and blob: loads alike; Firefox's BiDi only the data: ones.
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      cdp.on('Network.requestWillBeSent', (e) => requests.push(e.request.url));
    }
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.evaluateOnNewDocument(() => { window.showSaveFilePicker = undefined; });
    await page.goto(pageUrl);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.Convertir);
  });

  after(async () => { await browser?.close(); });

  async function setName(tab, output) {
    await tab.click('#sortie', { count: 3 });
    await tab.keyboard.press('Backspace');
    // Typed where it can be; a lone surrogate cannot be typed, so it is set.
    if (/[\uD800-\uDFFF]/.test(output)) await tab.$eval('#sortie', (e, v) => { e.value = v; }, output);
    else if (output) await tab.type('#sortie', output);
  }

  // What the page shows, its no-break spaces as spaces.
  const shown = async (tab) => JSON.parse((await tab.evaluate(() => JSON.stringify({
    avis: document.getElementById('avis').textContent,
    erreur: document.getElementById('erreur').textContent ? document.getElementById('erreur').textContent.split('\n') : [],
    annonce: document.getElementById('annonce').textContent,
    rapport: [...document.querySelectorAll('#rapport p')].map((p) => p.textContent),
    table: [...document.querySelectorAll('#rapport tbody tr')].map((r) => [...r.cells].map((c) => c.textContent)),
    bars: document.querySelectorAll('#rapport svg rect').length,
    attention: document.getElementById('attention').hidden ? null
      : [...document.querySelectorAll('#attention-texte p')].map((p) => p.textContent),
    renommage: document.getElementById('renommage').textContent,
    focus: document.activeElement.id,
    lien: document.getElementById('resultat').hidden || document.getElementById('telecharger').hidden ? null
      : document.getElementById('telecharger').download,
  }))).replace(/\u00a0/g, ' '));

  // Sets the form (file: a path, null for none, 'kept' for the one chosen
  // already), clicks Convertir, waits until the page has told its answer.
  async function convert(file, output, tab = page) {
    const input = await tab.$('#entree');
    if (file === null) await tab.evaluate(() => { document.getElementById('entree').value = ''; });
    else if (file !== 'kept') await input.uploadFile(file);
    await setName(tab, output);
    await tab.evaluate(() => { document.getElementById('annonce').textContent = ''; });
    await tab.click('#convertir');
    await until(tab, () => document.getElementById('annonce').textContent !== '' &&
                           !document.getElementById('convertir').hasAttribute('aria-disabled'), 'an answer to Convertir');
    return shown(tab);
  }

  const count = () => fs.readdirSync(downloads).length;

  test(`${name}: the example converts to the command line's bytes, saved once under the typed name; the report a table and bars`, async () => {
    const r = await convert(example, 'résultat 1.csv');
    assert.deepEqual(r.erreur, []);
    assert.equal(r.lien, 'résultat 1.csv');
    assert.equal(r.focus, 'titre-resultat');
    assert.equal(r.rapport[0], 'Enregistrements convertis : 6');
    assert.deepEqual(r.table, cliCounts(example));
    assert.equal(r.bars, r.table.length);
    assert.match(r.renommage, /« résultat 1\.csv »\. Si ce nom est déjà pris .*« résultat 1 \(1\)\.csv ».*importer dans QUILDO le plus récent\.$/);
    assert.equal(r.annonce, `Enregistrements convertis : 6 ${r.renommage}`);
    assert.equal(await page.$eval('#telecharger', (e) => e.getAttribute('aria-describedby')), 'rapport');
    const bytes = await downloaded(downloads, 'résultat 1.csv');
    assert.ok(bytes.equals(expectedBytes(example)), `${bytes.length} bytes downloaded`);
  });

  // A download shows as a new file, or (Chromium driven over CDP, which
  // overwrites instead of renaming) as the same name on a new inode.
  const inode = (file) => fs.statSync(path.join(downloads, file)).ino;

  test(`${name}: Enter after a conversion downloads nothing more; the link downloads again when asked`, async () => {
    await convert(example, 'une-fois.csv');
    await downloaded(downloads, 'une-fois.csv');
    const first = inode('une-fois.csv');
    const files = count();
    await page.keyboard.press('Enter');
    // The next download shows whether Enter made one before it.
    await convert(example, 'repere.csv');
    await downloaded(downloads, 'repere.csv');
    assert.equal(count(), files + 1, JSON.stringify(fs.readdirSync(downloads)));
    assert.equal(inode('une-fois.csv'), first);
    const marker = inode('repere.csv');
    await page.click('#telecharger');
    const end = Date.now() + waitLimit;
    while (count() === files + 1 && inode('repere.csv') === marker && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
    assert.ok(count() > files + 1 || inode('repere.csv') !== marker, 'the link asked again gave no download');
  });

  test(`${name}: a second copy under the same name: the browser renames it (or replaces it), the page has said how`, async () => {
    const first = await convert(example, 'double.csv');
    await downloaded(downloads, 'double.csv');
    const before = new Set(fs.readdirSync(downloads));
    const old = inode('double.csv');
    await convert(example, 'double.csv');
    const end = Date.now() + waitLimit;
    let added = [];
    while (Date.now() < end) {
      added = fs.readdirSync(downloads).filter((f) => !before.has(f));
      if (added.length && !added.some((f) => /\.(part|crdownload)$/.test(f))) break;
      if (name === 'chromium' && fs.existsSync(path.join(downloads, 'double.csv')) && inode('double.csv') !== old) break;
      await new Promise((r) => setTimeout(r, 50));
    }
    if (added.length || name !== 'chromium') {
      assert.equal(added.length, 1, JSON.stringify(added));
      assert.match(added[0], /^double ?\(1\)\.csv$/);
    }
    assert.match(first.renommage, /« double \(1\)\.csv »/);
  });

  test(`${name}: UTF-16 input: the same bytes, the transcoding noted`, async () => {
    const text = new TextDecoder('windows-1252').decode(fs.readFileSync(example));
    const utf16 = path.join(tmp, `${name}-utf16.csv`);
    fs.writeFileSync(utf16, Buffer.from('\uFEFF' + text, 'utf16le'));
    const r = await convert(utf16, 'utf16.csv');
    assert.match(r.rapport[1], /^Note : l'extraction était en UTF-16 LE/);
    assert.ok((await downloaded(downloads, 'utf16.csv')).equals(expectedBytes(example)));
  });

  test(`${name}: a file changed since it was chosen (grown, shortened, rewritten): refused, focus on the chooser, never a mix`, async () => {
    const file = path.join(tmp, `${name}-change.csv`);
    const text = fs.readFileSync(example, 'latin1');
    const lines = text.split('\r\n');
    const changes = [
      ['grown', lines.slice(0, 3).join('\r\n') + '\r\n', text],
      ['shortened', text, lines.slice(0, 3).join('\r\n') + '\r\n'],
      ['rewritten, same size', text, text.replace('MARTIN', 'MORTIN')],
    ];
    for (const [what, chosen, now] of changes) {
      fs.writeFileSync(file, chosen, 'latin1');
      const first = await convert(file, `change-${what}.csv`);
      assert.deepEqual(first.erreur, [], what);
      await downloaded(downloads, `change-${what}.csv`);
      const before = count();
      fs.writeFileSync(file, now, 'latin1');
      const later = new Date(Date.now() + 5000);
      fs.utimesSync(file, later, later);
      const r = await convert('kept', `change-${what}-2.csv`);
      if (what.includes('same size') && r.erreur.length === 0) {
        // Firefox reads the file as it is now: the new bytes whole, not a mix.
        assert.ok((await downloaded(downloads, `change-${what}-2.csv`)).equals(expectedBytes(file)), what);
        continue;
      }
      assert.deepEqual(r.erreur, ["L'extraction a changé depuis qu'elle a été choisie : la choisir de nouveau."], what);
      assert.equal(r.annonce, r.erreur[0]);
      assert.equal(r.focus, 'entree', what);
      assert.equal(r.lien, null);
      assert.equal(count(), before, what);
    }
  });

  // The page reads a file as soon as it is chosen; Convertir converts those bytes.
  async function readAtChoice(tab) {
    await until(tab, () => Module.lecture(), 'the read begun at the choice');
    return tab.evaluate(() => Module.lecture().lue);
  }

  test(`${name}: changed after its choice, before Convertir: Chromium refuses, Firefox converts it as read when chosen; never a mix`, async () => {
    const text = fs.readFileSync(example, 'latin1');
    const chosenBytes = expectedBytes(example);
    for (const [what, now] of [['grown', text + text.slice(text.indexOf('\r\n') + 2)], ['rewritten, same size', text.replace('MARTIN', 'MORTIN')]]) {
      // A name of its own each time: the same file chosen again is no new choice.
      const file = path.join(tmp, `${name}-read-early-${what}.csv`);
      fs.writeFileSync(file, text, 'latin1');
      await (await page.$('#entree')).uploadFile(file);
      assert.equal(await readAtChoice(page), true, what);
      fs.writeFileSync(file, now, 'latin1');
      const later = new Date(Date.now() + 5000);
      fs.utimesSync(file, later, later);
      const r = await convert('kept', `early-${what}.csv`);
      if (name === 'firefox') {
        assert.deepEqual(r.erreur, [], what);
        assert.ok((await downloaded(downloads, `early-${what}.csv`)).equals(chosenBytes), what);
      } else {
        assert.deepEqual(r.erreur, ["L'extraction a changé depuis qu'elle a été choisie : la choisir de nouveau."], what);
        assert.equal(r.focus, 'entree', what);
      }
    }
  });

  test(`${name}: another file chosen while the first is still read: the first stops, the second's bytes whole`, async () => {
    const size = fs.statSync(example).size;
    // The first file's read is held after its first piece, until the second is chosen.
    await page.evaluate((size) => {
      let piece = 0;
      window.lacher = null;
      const stream = new ReadableStream({
        type: 'bytes',
        async pull(c) {
          if (piece++ === 0) return c.enqueue(new Uint8Array(16).fill(0x41));
          await new Promise((r) => { window.lacher = r; });
          c.enqueue(new Uint8Array(size - 16).fill(0x58));
          c.close();
        },
      });
      const first = new File([new Uint8Array(size)], 'premier.csv');
      first.stream = () => stream;
      window.premiere = Module.Lire(first, null);
    }, size);
    await until(page, () => window.lacher, 'the first read held');
    await (await page.$('#entree')).uploadFile(example);
    await until(page, () => Module.lecture() && Module.lecture().fichier.name === 'extraction-rivo.csv', 'the second read begun');
    await page.evaluate(() => Module.lecture().lue);
    await page.evaluate(() => window.lacher());
    assert.equal(await page.evaluate(() => window.premiere), false, 'the first read stopped');
    const r = await convert('kept', 'second-choisi.csv');
    assert.deepEqual([r.erreur, r.rapport[0]], [[], 'Enregistrements convertis : 6']);
    assert.ok((await downloaded(downloads, 'second-choisi.csv')).equals(expectedBytes(example)));
  });

  test(`${name}: the memory a large file took is given back after its failure; the next conversion works`, async () => {
    const big = path.join(tmp, `${name}-grand-court.csv`);
    const text = fs.readFileSync(example, 'latin1');
    const [heading, ...records] = text.split('\r\n');
    const body = records.filter((l) => l).join('\r\n') + '\r\n';
    fs.writeFileSync(big, heading + '\r\n' + body.repeat(Math.ceil(100e6 / body.length)) + '"court";"enregistrement"\r\n', 'latin1');
    await (await page.$('#entree')).uploadFile(big);
    await readAtChoice(page);
    const heap = await page.evaluate(() => Module.HEAPU8.length);
    assert.ok(heap > 100e6, `${heap} bytes of heap holding the file`);
    const r = await convert('kept', 'grand.csv');
    fs.rmSync(big);
    assert.match(r.erreur[0], /^Indice de liste hors limites/);
    await until(page, () => Module.HEAPU8 && Module.HEAPU8.length < 64 << 20, 'a new instance, its heap small');
    const again = await convert(example, 'apres-grand.csv');
    assert.deepEqual(again.erreur, []);
    assert.ok((await downloaded(downloads, 'apres-grand.csv')).equals(expectedBytes(example)));
  });

  test(`${name}: no file chosen: the red notice, focus on the chooser, nothing downloaded`, async () => {
    const before = count();
    const r = await convert(null, 'exportrv.csv');
    assert.equal(r.avis, 'Indiquer un nom de fichier RV ');
    assert.equal(r.annonce, r.avis);
    assert.equal(r.focus, 'entree');
    assert.equal(await page.$eval('#avis', (e) => getComputedStyle(e).color), 'rgb(176, 0, 0)');
    assert.equal(count(), before);
  });

  test(`${name}: with the keyboard alone: Tab reaches the chooser, the name, Convertir; Enter converts`, async () => {
    // A tab of its own: a reload would bring back the former choices.
    const tab = await open();
    const order = [];
    for (let i = 0; i < 3; i++) {
      await tab.keyboard.press('Tab');
      order.push(await tab.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order, ['entree', 'sortie', 'convertir']);
    await tab.keyboard.press('Enter');
    await until(tab, () => document.getElementById('avis').textContent !== '', 'the notice after Enter');
    assert.equal(await tab.$eval('#avis', (e) => e.textContent), 'Indiquer un nom de fichier RV ');
    assert.equal(await tab.evaluate(() => document.activeElement.id), 'entree');
    await tab.close();
  });

  test(`${name}: a short record: the message and its line, told as one text, focus kept on Convertir, no download`, async () => {
    const short = path.join(tmp, `${name}-court.csv`);
    fs.writeFileSync(short, 'entete\r\nA;B\r\n');
    const before = count();
    const r = await convert(short, 'court-sortie.csv');
    assert.deepEqual(r.erreur, ['Indice de liste hors limites (2)', `${path.basename(short)}, ligne 2`]);
    assert.equal(r.annonce, r.erreur.join(' '));
    assert.equal(r.focus, 'convertir');
    assert.equal(r.lien, null);
    assert.equal(count(), before);
  });

  test(`${name}: names Windows or the browser would change: refused, the field named, focus on it`, async () => {
    const changed = 'Nom de fichier que le navigateur changerait : Fichier pour QUILDO ';
    for (const [output, message] of [
      ['a:b.csv', 'Nom de fichier impossible sous Windows : Fichier pour QUILDO (caractère « : »)'],
      ['CON', 'Nom de fichier réservé par Windows : Fichier pour QUILDO (« CON »)'],
      ['com1.csv', 'Nom de fichier réservé par Windows : Fichier pour QUILDO (« com1 »)'],
      [' exportrv.csv', changed + '(espace ou point au début ou à la fin)'],
      ['exportrv.csv.', changed + '(espace ou point au début ou à la fin)'],
      ['..', changed + '(espace ou point au début ou à la fin)'],
      ['~', changed + '(« ~ » au début)'],
      ['a  b.csv', changed + '(deux espaces de suite)'],
      ['a%20b.csv', changed + '(caractère « % »)'],
      ['a\u00adb.csv', changed + '(caractère U+00AD)'],
      ['a\u00a0b.csv', changed + '(espace insécable)'],
      ['~x.csv', changed + '(« ~ » au début)'],
      ['x'.repeat(81), 'Nom de fichier trop long : Fichier pour QUILDO (80 caractères au plus)'],
      ['a\uD800b.csv', 'Nom de fichier impossible à écrire en Windows-1252 : Fichier pour QUILDO (caractère U+D800)'],
    ]) {
      const r = await convert(example, output);
      assert.deepEqual(r.erreur, [message], JSON.stringify(output));
      assert.equal(r.focus, 'sortie');
    }
  });

  test(`${name}: names kept: on disk as typed`, async () => {
    for (const output of ['élèves Œ € (CM2).csv', 'a b c.csv', '€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ¡¬·ÂÍØãîù#;,&=+@$!{}[].CSV', 'x.txt', "l'export.v2.csv", 'x~.csv', 'CONSOLE.csv',
                          '€'.repeat(76) + '.csv', 'x'.repeat(76) + '.csv']) {
      const r = await convert(example, output);
      assert.deepEqual(r.erreur, [], output);
      assert.ok((await downloaded(downloads, output)).equals(expectedBytes(example)), output);
    }
  });

  test(`${name}: a spreadsheet's re-save (no level found): the warning first, the file only once acknowledged`, async () => {
    const bare = path.join(tmp, `${name}-tableur.csv`);
    fs.writeFileSync(bare, fs.readFileSync(example, 'latin1').replaceAll('"', ''), 'latin1');
    const before = count();
    const r = await convert(bare, 'tableur.csv');
    assert.match(r.attention[0], /^Attention : 6 élève\(s\) sur 6 seront sans niveau dans le fichier pour QUILDO\.$/);
    assert.match(r.attention.at(-1), /tableur/);
    assert.match(r.annonce, /^Attention : 6 élève\(s\) sur 6 seront sans niveau dans le fichier pour QUILDO\..* Le fichier n’est proposé qu’après « Proposer le fichier malgré tout »\.$/);
    assert.equal(r.focus, 'confirmer');
    assert.equal(r.lien, null);
    assert.equal(count(), before);
    await page.click('#confirmer');
    assert.ok((await downloaded(downloads, 'tableur.csv')).equals(expectedBytes(bare)));
    const after = await shown(page);
    assert.equal(after.attention, null);
    assert.equal(after.focus, 'titre-resultat');
    assert.deepEqual(after.table, cliCounts(bare));
  });

  test(`${name}: a file dropped on the page is the one converted; two dropped are refused`, async () => {
    await page.evaluate((bytes) => {
      const dropped = new DataTransfer();
      dropped.items.add(new File([new Uint8Array(bytes)], 'déposé.csv', { type: 'text/csv' }));
      document.getElementById('depot').dispatchEvent(
        new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
    }, [...fs.readFileSync(example)]);
    assert.equal(await page.$eval('#entree', (e) => e.files.length && e.files[0].name), 'déposé.csv');
    const r = await convert('kept', 'depose.csv');
    assert.deepEqual(r.erreur, []);
    assert.ok((await downloaded(downloads, 'depose.csv')).equals(expectedBytes(example)));
    await page.evaluate(() => {
      const dropped = new DataTransfer();
      dropped.items.add(new File(['a'], 'un.csv'));
      dropped.items.add(new File(['b'], 'deux.csv'));
      document.getElementById('depot').dispatchEvent(
        new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
    });
    const two = await shown(page);
    assert.equal(two.avis, 'Déposer un seul fichier, l’extraction de RIVO : 2 ont été déposés, aucun n’est choisi.');
    assert.equal(two.annonce, two.avis);
    assert.equal(two.lien, null, 'the former result is gone');
  });

  test(`${name}: a new choice clears the former result`, async () => {
    await convert(example, 'avant.csv');
    await (await page.$('#entree')).uploadFile(path.join(tmp, `${name}-utf16.csv`));
    const r = await shown(page);
    assert.deepEqual([r.lien, r.rapport, r.table, r.annonce], [null, [], [], '']);
  });

  test(`${name}: over the largest file stated: refused from its size, at once`, async () => {
    const big = path.join(tmp, `${name}-gros.csv`);
    fs.writeFileSync(big, '');
    fs.truncateSync(big, 2e9 + 1);  // sparse: nothing to read unless the page reads it
    assert.match(await page.$eval('main', (e) => e.textContent), /La page convertit une extraction de 2\u00a0Go au plus\./);
    const r = await convert(big, 'gros.csv');
    fs.rmSync(big);
    assert.deepEqual(r.erreur, ['Extraction trop grande pour la page : elle en convertit une de 2 Go au plus (2 000 000 000 octets).']);
    assert.equal(r.focus, 'entree');
  });

  for (const [lacking, remove, word] of [
    ['WebAssembly', () => { delete window.WebAssembly; }, 'WebAssembly'],
    ['DecompressionStream', () => { delete window.DecompressionStream; }, 'la décompression (DecompressionStream)'],
  ]) {
    test(`${name}: without ${lacking}: the page names what the browser lacks, Convertir says it again`, async () => {
      const tab = await open({ before: remove });
      const message = await tab.$eval('#erreur', (e) => e.textContent);
      assert.match(message, new RegExp(`^Ce navigateur ne peut pas faire la conversion : il lui manque ${word.replace(/[()]/g, '\\$&')}`));
      await tab.evaluate(() => { document.getElementById('annonce').textContent = ''; });
      await tab.click('#convertir');
      await until(tab, () => document.getElementById('annonce').textContent !== '', 'the message after Convertir');
      assert.equal(await tab.$eval('#annonce', (e) => e.textContent), message);
      await tab.close();
      problems.splice(0);  // the module's own start-up fails there, as it must
    });
  }

  test(`${name}: axe-core finds nothing, in each of the page's states`, async () => {
    const tab = await open();
    const found = { start: await audit(tab) };
    await convert(null, 'x.csv', tab);
    found.notice = await audit(tab);
    await convert(example, 'a:b.csv', tab);
    found.error = await audit(tab);
    await convert(example, 'axe.csv', tab);
    found.result = await audit(tab);
    const bare = path.join(tmp, `${name}-axe.csv`);
    fs.writeFileSync(bare, fs.readFileSync(example, 'latin1').replaceAll('"', ''), 'latin1');
    await convert(bare, 'axe2.csv', tab);
    found.warning = await audit(tab);
    if (name === 'chromium') {
      await tab.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
      found.dark = await audit(tab);
    }
    assert.deepEqual(found, Object.fromEntries(Object.keys(found).map((k) => [k, []])));
    await tab.close();
  });

  test(`${name}: every control at least 24 px each way`, async () => {
    const tab = await open();
    const bare = path.join(tmp, `${name}-cibles.csv`);
    fs.writeFileSync(bare, fs.readFileSync(example, 'latin1').replaceAll('"', ''), 'latin1');
    await convert(bare, 'cibles.csv', tab);
    const boxes = await tab.$$eval('#entree, #sortie, #convertir, #confirmer', (all) =>
      all.map((e) => [e.id, Math.round(e.getBoundingClientRect().width), Math.round(e.getBoundingClientRect().height)]));
    await tab.click('#confirmer');
    await downloaded(downloads, 'cibles.csv');
    boxes.push(await tab.$eval('#telecharger', (e) => [e.id, Math.round(e.getBoundingClientRect().width), Math.round(e.getBoundingClientRect().height)]));
    assert.deepEqual(boxes.filter(([, w, h]) => w < 24 || h < 24), [], JSON.stringify(boxes));
    await tab.close();
  });

  test(`${name}: served by a static server (127.0.0.1) as well as from file://`, async () => {
    const html = fs.readFileSync(env('R2Q_PAGE'));
    const server = http.createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(html);
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    try {
      const served = await context.newPage();
      served.on('pageerror', (e) => problems.push(String(e)));
      await served.evaluateOnNewDocument(() => { window.showSaveFilePicker = undefined; });
      await served.goto(`http://127.0.0.1:${server.address().port}/rivo2quildo.html`);
      await served.waitForFunction(() => typeof Module !== 'undefined' && Module.Convertir);
      const r = await convert(example, 'servi.csv', served);
      assert.deepEqual(r.erreur, []);
      assert.ok((await downloaded(downloads, 'servi.csv')).equals(expectedBytes(example)));
      await served.close();
    } finally {
      server.close();
    }
  });

  if (name === 'chromium') {
    test('chromium: the save dialog: the typed name offered, the bytes written where chosen, its name said; nothing downloaded', async () => {
      const tab = await open({ withoutDialog: false });
      await tab.evaluate(() => {
        window.showSaveFilePicker = async (options) => {
          window.r2qOffered = options.suggestedName;
          if (window.r2qCancel) throw new DOMException('cancelled', 'AbortError');
          const parts = [];
          return { name: 'choisi ici.csv', createWritable: async () => ({
            write: async (b) => { parts.push(b); },
            close: async () => { window.r2qWritten = [...new Uint8Array(await new Blob(parts).arrayBuffer())]; },
          }) };
        };
      });
      const before = count();
      await convert(example, 'dialogue.csv', tab);
      await until(tab, () => window.r2qWritten, 'the bytes written through the dialog');
      assert.equal(await tab.evaluate(() => window.r2qOffered), 'dialogue.csv');
      assert.ok(Buffer.from(await tab.evaluate(() => window.r2qWritten)).equals(expectedBytes(example)));
      assert.equal(await tab.$eval('#renommage', (e) => e.textContent.replace(/\u00a0/g, ' ')),
        'Enregistré sous le nom « choisi ici.csv » : c’est ce fichier qu’il faut importer dans QUILDO.');
      assert.equal(await tab.$eval('#telecharger', (e) => e.textContent), 'Enregistrer dialogue.csv…');
      await tab.evaluate(() => { window.r2qCancel = true; });
      await tab.click('#telecharger');
      await until(tab, () => /^Rien n’est enregistré/.test(document.getElementById('annonce').textContent), 'the cancelled dialog told');
      assert.equal(count(), before);
      await tab.close();
    });

    test('chromium: scripts off: the French noscript text', async () => {
      const tab = await context.newPage();
      await tab.setJavaScriptEnabled(false);
      await tab.goto(pageUrl);
      assert.match(await tab.$eval('main', (e) => e.innerText), /Cette page a besoin de JavaScript/);
      await tab.close();
    });

    test('chromium: printed: the result without the form', async () => {
      const tab = await open();
      await convert(example, 'imprime.csv', tab);
      await tab.emulateMediaType('print');
      const shownInPrint = await tab.evaluate(() => ['formulaire', 'rapport'].map((id) => getComputedStyle(document.getElementById(id)).display));
      assert.deepEqual(shownInPrint, ['none', 'block']);
      await tab.close();
    });

    test('chromium: every control has its name in the accessibility tree', async () => {
      const tree = await page.accessibility.snapshot({ interestingOnly: false });
      const named = [];
      (function walk(n) { named.push([n.role, n.name]); (n.children || []).forEach(walk); })(tree);
      for (const [role, label] of [['textbox', 'Fichier pour QUILDO :'], ['button', 'Convertir']])
        assert.ok(named.some(([r, n]) => r === role && n === label), `${role} "${label}" in ${JSON.stringify(named)}`);
      assert.ok(named.some(([, n]) => n === 'Fichier extrait de RIVO'), 'the file chooser is named');
      const unnamed = await page.$$eval('input, button, a[href]', (all) =>
        all.filter((e) => !e.labels?.length && !e.textContent.trim() && !e.getAttribute('aria-label')).map((e) => e.outerHTML));
      assert.deepEqual(unnamed, []);
    });

    test('chromium: only file:, data: and blob: requests', () => {
      assert.ok(requests.length > 0, 'no request seen at all');
      const others = requests.filter((u) => !/^(file|data|blob):/.test(u));
      assert.deepEqual(others, []);
    });
  }

  test(`${name}: no error or warning in the console (the Content-Security-Policy allows what the page needs), nothing stored`, async () => {
    assert.deepEqual(problems, []);
    const stored = await page.evaluate(async () => ({
      local: localStorage.length, session: sessionStorage.length, cookie: document.cookie,
      databases: indexedDB.databases ? (await indexedDB.databases()).length : 0,
    }));
    assert.deepEqual(stored, { local: 0, session: 0, cookie: '', databases: 0 });
  });
}
