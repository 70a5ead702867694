// Drives the page for tests/web/browser/orca.py in a browser with a window
// (on orca's X server), one step at a time, each move once a line comes on
// its input: prints "NAME step" with the focus on a field, "READY step"
// with it on Convertir, "STEP step" once Enter is pressed.
// node orca-drive.mjs chromium|firefox PAGE EXAMPLE FOLDER
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [name, page, example, folder] = process.argv.slice(2);
const lines = readline.createInterface({ input: process.stdin })[Symbol.asyncIterator]();
const root = process.getuid() === 0;
const browser = await (name === 'chromium'
  ? puppeteer.launch({ browser: 'chrome', executablePath: '/usr/bin/chromium', headless: false,
      args: [...(root ? ['--no-sandbox'] : []), '--force-renderer-accessibility', '--host-resolver-rules=MAP * ~NOTFOUND',
             '--disable-background-networking', '--disable-component-update', '--no-first-run', '--lang=fr'] })
  : puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: false,
      env: { ...process.env, MOZ_DISABLE_NONLOCAL_CONNECTIONS: '1', GNOME_ACCESSIBILITY: '1' },
      extraPrefsFirefox: { 'network.dns.localDomains': 'firefox.settings.services.mozilla.com',
                           'browser.download.alwaysOpenPanel': false, 'accessibility.force_disabled': -1 } }));
try {
  // The window's first tab: the one orca takes for the active one (a new
  // window is never activated here, with no window manager).
  const tab = (await browser.pages())[0];
  await tab.evaluateOnNewDocument(() => { window.showSaveFilePicker = undefined; });
  await tab.goto(pathToFileURL(page).href);
  await tab.waitForFunction(() => typeof Module !== 'undefined' && Module.Convertir);
  // orca.py clicks into the page with the X server's mouse: the keyboard
  // leaves the address bar (a click sent by the driver does not move it).
  console.log('LOADED');
  await lines.next();
  const text = fs.readFileSync(example, 'latin1');
  const files = {
    court: ['court.csv', 'entete\r\nA;B\r\n'],
    tableur: ['tableur.csv', text.replaceAll('"', '')],
  };
  for (const [file, body] of Object.values(files)) fs.writeFileSync(path.join(folder, file), body, 'latin1');
  const steps = [
    ['notice', null, 'exportrv.csv'],
    ['short', path.join(folder, 'court.csv'), 'exportrv.csv'],
    ['name', example, 'CON'],
    ['warning', path.join(folder, 'tableur.csv'), 'tableur-sortie.csv'],
    ['report', example, 'exportrv.csv'],
  ];
  for (const [step, file, output] of steps) {
    if (file) await (await tab.$('#entree')).uploadFile(file);
    await tab.$eval('#sortie', (e, v) => { e.value = v; }, output);
    // From a field to Convertir (the field the focus is not on already), so
    // that the focus moves each time, as the user's Tab would.
    await tab.focus(await tab.evaluate(() => (document.activeElement.id === 'sortie' ? '#entree' : '#sortie')));
    console.log(`NAME ${step}`);
    await lines.next();
    await tab.focus('#convertir');
    const focused = await tab.evaluate(() => document.activeElement.id);
    if (focused !== 'convertir') throw new Error(`${step}: the focus on ${focused}, not on Convertir`);
    console.log(`READY ${step}`);
    await lines.next();
    await tab.keyboard.press('Enter');
    console.log(`STEP ${step}`);
    await lines.next();  // orca has spoken
  }
} finally {
  await browser.close();
}
