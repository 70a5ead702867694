// The page in the system's Chromium and Firefox ESR, headless, opened from
// file://: a file chosen and converted to the command line's bytes, the
// notice for no file, the error of a short record, only file:, data: and
// blob: requests, a name for every control. Run inside a network namespace
// of its own (scripts/test.d/60-web.sh); puppeteer-core downloads nothing.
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
  rapport: document.getElementById('rapport').textContent.slice(0, 80), focus: document.activeElement.id,
  disabled: document.getElementById('convertir').disabled, file: document.getElementById('entree').files.length,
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

  before(async () => {
    browser = await launch();
    downloads = fs.mkdtempSync(path.join(tmp, `${name}-`));
    context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
    page = await context.newPage();
    requests = [];
    problems = [];
    if (name === 'chromium') {
      // CDP reports file:, data: and blob: loads alike; Firefox's BiDi only the data: ones.
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      cdp.on('Network.requestWillBeSent', (e) => requests.push(e.request.url));
    }
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.goto(pageUrl);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.Convertir);
  });

  after(async () => { await browser?.close(); });

  // Sets the form (file: a path, null for none, 'kept' for the one chosen
  // already), clicks Convertir, waits until the page has answered.
  async function convert(file, output, tab = page) {
    const page = tab;
    const input = await page.$('#entree');
    if (file === null) await page.evaluate(() => { document.getElementById('entree').value = ''; });
    else if (file !== 'kept') await input.uploadFile(file);
    await page.click('#sortie', { count: 3 });
    await page.keyboard.press('Backspace');
    if (output) await page.type('#sortie', output);
    await page.evaluate(() => { window.r2qAnswered = false; });
    await page.evaluate(() => {
      const watch = new MutationObserver(() => { window.r2qAnswered = true; });
      for (const id of ['avis', 'erreur', 'rapport']) watch.observe(document.getElementById(id), { childList: true, characterData: true, subtree: true });
    });
    await page.click('#convertir');
    await until(page, () => window.r2qAnswered && !document.getElementById('convertir').disabled, 'an answer to Convertir');
    return page.evaluate(() => ({
      avis: document.getElementById('avis').textContent,
      erreur: [...document.querySelectorAll('#erreur p')].map((p) => p.textContent),
      rapport: [...document.querySelectorAll('#rapport div')].map((p) => p.textContent),
      focus: document.activeElement.id,
      lien: document.getElementById('resultat').hidden ? null : document.getElementById('telecharger').download,
    }));
  }

  test(`${name}: the example converts to the command line's bytes, downloaded under the typed name`, async () => {
    const shown = await convert(example, 'résultat 1.csv');
    assert.deepEqual(shown.erreur, []);
    assert.equal(shown.lien, 'résultat 1.csv');
    assert.equal(shown.focus, 'telecharger');
    assert.equal(shown.rapport[0], 'Enregistrements convertis : 6');
    const bytes = await downloaded(downloads, 'résultat 1.csv');
    assert.ok(bytes.equals(expectedBytes(example)), `${bytes.length} bytes downloaded`);
  });

  test(`${name}: UTF-16 input: the same bytes, the transcoding noted`, async () => {
    const text = new TextDecoder('windows-1252').decode(fs.readFileSync(example));
    const utf16 = path.join(tmp, `${name}-utf16.csv`);
    fs.writeFileSync(utf16, Buffer.from('\uFEFF' + text, 'utf16le'));
    const shown = await convert(utf16, 'utf16.csv');
    assert.match(shown.rapport[0], /^Note : l'extraction était en UTF-16 LE/);
    assert.ok((await downloaded(downloads, 'utf16.csv')).equals(expectedBytes(example)));
  });

  test(`${name}: no file chosen: the red notice, focus on the chooser, nothing downloaded`, async () => {
    const before = fs.readdirSync(downloads).length;
    const shown = await convert(null, 'exportrv.csv');
    assert.equal(shown.avis, 'Indiquer un nom de fichier RV ');
    assert.equal(shown.focus, 'entree');
    assert.equal(await page.$eval('#avis', (e) => getComputedStyle(e).color), 'rgb(208, 0, 0)');
    assert.equal(fs.readdirSync(downloads).length, before);
  });

  test(`${name}: with the keyboard alone: Tab reaches the chooser, the name, Convertir; Enter converts`, async () => {
    // A tab of its own: a reload would bring back the former choices.
    const tab = await context.newPage();
    tab.on('pageerror', (e) => problems.push(String(e)));
    await tab.goto(pageUrl);
    await tab.waitForFunction(() => typeof Module !== 'undefined' && Module.Convertir);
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

  test(`${name}: a short record: the message and its line in the alert, no download`, async () => {
    const short = path.join(tmp, `${name}-court.csv`);
    fs.writeFileSync(short, 'entete\r\nA;B\r\n');
    const before = fs.readdirSync(downloads).length;
    const shown = await convert(short, 'court-sortie.csv');
    assert.deepEqual(shown.erreur, ['Indice de liste hors limites (2)', `${path.basename(short)}, ligne 2`]);
    assert.equal(shown.lien, null);
    assert.equal(await page.$eval('#erreur', (e) => e.getAttribute('role')), 'alert');
    assert.equal(fs.readdirSync(downloads).length, before);
  });

  test(`${name}: a name Windows refuses: the field named, focus on it`, async () => {
    const shown = await convert(example, 'a:b.csv');
    assert.deepEqual(shown.erreur, ['Nom de fichier impossible sous Windows : Fichier pour QUILDO (caractère « : »)']);
    assert.equal(shown.focus, 'sortie');
  });

  test(`${name}: a file dropped on the page is the one converted`, async () => {
    await page.evaluate((bytes) => {
      const dropped = new DataTransfer();
      dropped.items.add(new File([new Uint8Array(bytes)], 'déposé.csv', { type: 'text/csv' }));
      document.getElementById('depot').dispatchEvent(
        new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
    }, [...fs.readFileSync(example)]);
    assert.equal(await page.$eval('#entree', (e) => e.files.length && e.files[0].name), 'déposé.csv');
    const shown = await convert('kept', 'depose.csv');
    assert.deepEqual(shown.erreur, []);
    assert.ok((await downloaded(downloads, 'depose.csv')).equals(expectedBytes(example)));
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
      await served.goto(`http://127.0.0.1:${server.address().port}/rivo2quildo.html`);
      await served.waitForFunction(() => typeof Module !== 'undefined' && Module.Convertir);
      const shown = await convert(example, 'servi.csv', served);
      assert.deepEqual(shown.erreur, []);
      assert.ok((await downloaded(downloads, 'servi.csv')).equals(expectedBytes(example)));
      await served.close();
    } finally {
      server.close();
    }
  });

  if (name === 'chromium') {
    test('chromium: every control has its name in the accessibility tree', async () => {
      const tree = await page.accessibility.snapshot({ interestingOnly: false });
      const named = [];
      (function walk(n) { named.push([n.role, n.name]); (n.children || []).forEach(walk); })(tree);
      for (const [role, label] of [['textbox', 'Fichier pour QUILDO :'], ['button', 'Convertir']])
        assert.ok(named.some(([r, n]) => r === role && n === label), `${role} "${label}" in ${JSON.stringify(named)}`);
      assert.ok(named.some(([, n]) => n === 'Fichier extrait de RIVO :'), 'the file chooser is named');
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
