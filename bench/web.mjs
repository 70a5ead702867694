// The offline page against the command line, side by side in one run:
// medians of the command line's whole run and of the page's click to
// complete download, in Chromium and Firefox ESR (Chromium's save dialog
// taken away: both download), and the page processes' peak resident memory
// (VmHWM: Chromium's renderers, Firefox's content processes). Driven by
// bench/run-web.sh. The page reads the file as soon as it is chosen: with
// --pause=MS the click comes MS after the choice, as a user's would, and the
// choice to the download offered is printed too.
// node bench/web.mjs [--pause=MS] PAGE CLI RUNS INPUT...
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const args = process.argv.slice(2);
const pause = args[0].startsWith('--pause=') ? Number(args.shift().slice(8)) : 0;
const [page, cli, runsText, ...inputs] = args;
const runs = Number(runsText);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'r2q-bench-web-'));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const root = process.getuid() === 0;

const launchers = {
  chromium: () => puppeteer.launch({ browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true,
    args: [...(root ? ['--no-sandbox'] : []), '--host-resolver-rules=MAP * ~NOTFOUND',
           '--disable-background-networking', '--disable-component-update', '--no-first-run'] }),
  firefox: () => puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
    env: { ...process.env, MOZ_DISABLE_NONLOCAL_CONNECTIONS: '1' },
    extraPrefsFirefox: { 'network.dns.localDomains': 'firefox.settings.services.mozilla.com' } }),
};

function cliRun(input) {
  const out = path.join(tmp, 'cli.csv');
  const t = process.hrtime.bigint();
  const r = spawnSync(cli, [input, out]);
  const ms = Number(process.hrtime.bigint() - t) / 1e6;
  if (r.status !== 0) throw new Error(`cli: ${r.stderr}`);
  return ms;
}

// Peak resident memory of the page processes below the browser's process
// (not another program's), in bytes.
function rendererPeak(browserPid) {
  const parent = new Map(), renderer = new Set();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      parent.set(Number(pid), Number(/^PPid:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]));
      const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (line.includes('--type=renderer') || line.includes('-contentproc')) renderer.add(Number(pid));
    } catch { /* gone meanwhile */ }
  }
  const below = (pid) => { for (let p = pid; p > 1; p = parent.get(p) ?? 0) if (p === browserPid) return true; return false; };
  let peak = 0;
  for (const pid of renderer) {
    if (!below(pid)) continue;
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      peak = Math.max(peak, Number(/^VmHWM:\s+(\d+) kB/m.exec(status)[1]) * 1024);
    } catch { /* gone meanwhile */ }
  }
  return peak;
}

async function pageRuns(name, input, n) {
  const times = [], peaks = [], offered = [], fromChoice = [];
  for (let i = 0; i < n; i++) {
    // A fresh browser each run: the renderer's peak is this run's alone.
    const browser = await launchers[name]();
    const downloads = fs.mkdtempSync(path.join(tmp, `${name}-`));
    const context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
    const tab = await context.newPage();
    await tab.evaluateOnNewDocument(() => { window.showSaveFilePicker = undefined; });
    await tab.goto(pathToFileURL(page).href);
    await tab.waitForFunction(() => typeof Module !== 'undefined' && Module.Convertir);
    await (await tab.$('#entree')).uploadFile(input);
    const choice = await tab.evaluate(() => performance.now());
    if (pause) await new Promise((r) => setTimeout(r, pause));
    const t = process.hrtime.bigint();
    await tab.click('#convertir');
    // The generated inputs hold codes of no level: the page warns first and
    // offers the file once the warning is acknowledged, at once here.
    await tab.waitForFunction(() => !document.getElementById('attention').hidden || performance.getEntriesByName('r2q-propose').length,
                              { polling: 5, timeout: 0 });
    if (await tab.$eval('#attention', (e) => !e.hidden)) await tab.click('#confirmer');
    for (;;) {
      const seen = fs.readdirSync(downloads);
      if (seen.includes('exportrv.csv') && !seen.some((f) => /\.(part|crdownload)$/.test(f))) break;
      await new Promise((r) => setTimeout(r, 5));
    }
    // The time the warning waited for its acknowledgment is the user's, not
    // the page's: taken away from both figures.
    const attente = await tab.evaluate(() => performance.getEntriesByName('r2q-confirme').length
      ? performance.measure('r2q-attente', 'r2q-attention', 'r2q-confirme').duration : 0);
    times.push(Number(process.hrtime.bigint() - t) / 1e6 - attente);
    offered.push(await tab.evaluate(() => performance.measure('r2q', 'r2q-convertir', 'r2q-propose').duration) - attente);
    fromChoice.push(await tab.evaluate((c) => performance.getEntriesByName('r2q-propose')[0].startTime - c, choice) - attente - pause);
    peaks.push(rendererPeak(browser.process().pid));
    await browser.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  }
  return { ms: median(times), offered: median(offered), fromChoice: median(fromChoice), peak: peaks.length ? median(peaks) : null };
}

const size = fs.statSync(page).size;
console.log(`page: ${size} bytes (${(size / 1024).toFixed(1)} KiB)`);
console.log(`Browsers: click to the file complete on disk (in brackets: click to the download offered, the page's own part)` +
            (pause ? `; the click ${pause} ms after the choice; then the choice to the download offered, the pause taken away` : ''));
console.log('| input | command line, whole run | Chromium, click to download | ratio | renderer peak / input | Firefox, click to download | ratio | content process peak / input |');
console.log('|---|---|---|---|---|---|---|---|');
for (const input of inputs) {
  const bytes = fs.statSync(input).size;
  const cliTimes = [];
  const chromium = [], firefox = [];
  // Interleaved, so that a change in the machine's load falls on all three.
  for (let i = 0; i < runs; i++) {
    cliTimes.push(cliRun(input));
    chromium.push(await pageRuns('chromium', input, 1));
    firefox.push(await pageRuns('firefox', input, 1));
  }
  const c = median(cliTimes);
  const peak = (rs) => `${(median(rs.map((r) => r.peak)) / bytes).toFixed(2)}x`;
  const cell = (rs) => {
    const ms = median(rs.map((r) => r.ms)), off = median(rs.map((r) => r.offered));
    const choice = pause ? `; ${median(rs.map((r) => r.fromChoice)).toFixed(0)} ms` : '';
    return `${ms.toFixed(0)} ms (${off.toFixed(0)} ms${choice}) | ${(ms / c).toFixed(1)}x (${(off / c).toFixed(1)}x)`;
  };
  console.log(`| ${(bytes / 1e6).toFixed(0)} MB | ${c.toFixed(0)} ms | ${cell(chromium)} | ${peak(chromium)} | ` +
              `${cell(firefox)} | ${peak(firefox)} |`);
}
fs.rmSync(tmp, { recursive: true, force: true });
