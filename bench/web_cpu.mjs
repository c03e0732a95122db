// The web page's costs in headless Chromium (software compositing, as on a machine without a GPU):
//   1. ?capture: seconds for the whole show, as a multiple of real time (the page's own timing, from
//      callMain to the last line), over several loads;
//   2. the real-time page (?autostart, 1100 x 900 viewport): CPU over a window of the show, as a
//      percentage of one core, for the page's main thread (CDP's TaskDuration), the renderer process
//      and the whole browser (every process of it, from /proc); with FL_THREADS=1 also each busy
//      thread of every process (the compositor's, the worker's, the sound's), to see where it goes.
// usage: node web_cpu.mjs SITE_DIR [CAPTURE_RUNS] [SHOW_RUNS] [FROM_S] [SECONDS]   (puppeteer-core on NODE_PATH)
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

const [site, captureRuns = '5', showRuns = '3', fromSeconds = '3', seconds = '10'] = process.argv.slice(2);
const PORT = 8000 + ((process.pid + 500) % 1000);
const BASE = `http://127.0.0.1:${PORT}/`;
const HZ = 100;  // USER_HZ on Linux
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };

function processes() {
  const all = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      const type = (cmdline.match(/--type=([a-z-]+)/) || [0, 'browser'])[1];
      all.set(+name, { ppid: +fields[1], ticks: +fields[11] + +fields[12], renderer: type === 'renderer', type });
    } catch (e) { /* gone */ }
  }
  return all;
}

// CPU ticks of the browser's whole process tree, of each renderer, and of each thread by
// "process type[pid] thread name".
function browserTicks(rootPid) {
  const all = processes();
  const inTree = (pid) => { for (let p = pid; p > 1; p = all.get(p)?.ppid ?? 0) if (p === rootPid) return true; return false; };
  let whole = 0;
  const renderers = new Map(), threads = new Map();
  for (const [pid, p] of all) {
    if (!inTree(pid)) continue;
    whole += p.ticks;
    if (p.renderer) renderers.set(pid, p.ticks);
    if (!process.env.FL_THREADS) continue;
    let tasks = [];
    try { tasks = readdirSync(`/proc/${pid}/task`); } catch (e) { /* gone */ }
    for (const task of tasks) {
      try {
        const stat = readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        threads.set(`${p.type}[${pid}] ${stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))}/${task}`, +fields[11] + +fields[12]);
      } catch (e) { /* gone */ }
    }
  }
  return { whole, renderers, threads };
}

async function capture(browser) {
  const page = await browser.newPage();
  await page.goto(BASE + '?capture');
  await page.waitForFunction(() => document.title === 'firstlight capture done' || flPage.ended, { timeout: 120000, polling: 100 });
  const result = await page.evaluate(() => ({ seconds: flPage.captureSeconds, refreshes: $('capture').textContent.split('\n').length - 1 }));
  await page.close();
  return result;
}

async function show(browser, rootPid) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  await page.goto(BASE + '?autostart');
  await page.waitForFunction(() => flPage.started, { timeout: 20000 });
  // FL_PAGE_EVAL: code run in the page once it has started, to find where the time goes (for example
  // 'flPage.draw = () => {}').
  if (process.env.FL_PAGE_EVAL) await page.evaluate(process.env.FL_PAGE_EVAL);
  await sleep(1000 * +fromSeconds);
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const metric = (m, name) => m.metrics.find((x) => x.name === name).value;
  const before = await client.send('Performance.getMetrics');
  const ticksBefore = browserTicks(rootPid);
  const startedAt = Date.now();
  await sleep(1000 * +seconds);
  const after = await client.send('Performance.getMetrics');
  const ticksAfter = browserTicks(rootPid);
  const wall = (Date.now() - startedAt) / 1000;
  await page.close();
  if (process.env.FL_THREADS) {
    const busy = new Map();
    for (const [name, t] of ticksAfter.threads) {
      const key = name.slice(0, name.lastIndexOf('/'));
      busy.set(key, (busy.get(key) ?? 0) + t - (ticksBefore.threads.get(name) ?? 0));
    }
    for (const [name, t] of [...busy].sort((a, b) => b[1] - a[1]).filter(([, t]) => t > 0).slice(0, 12)) {
      console.log(`  ${(100 * t / HZ / wall).toFixed(1).padStart(5)} % ${name}`);
    }
  }
  // The busiest renderer over the window is the page's (the others idle).
  let renderer = 0;
  for (const [pid, t] of ticksAfter.renderers) renderer = Math.max(renderer, t - (ticksBefore.renderers.get(pid) ?? t));
  return {
    main: 100 * (metric(after, 'TaskDuration') - metric(before, 'TaskDuration')) / wall,
    renderer: 100 * renderer / HZ / wall,
    whole: 100 * (ticksAfter.whole - ticksBefore.whole) / HZ / wall,
  };
}

const profile = mkdtempSync(join(tmpdir(), 'firstlight-chromium-'));
const server = spawn('python3', ['-m', 'http.server', String(PORT), '--bind', '127.0.0.1', '--directory', site], { stdio: 'ignore' });
for (let i = 0; i < 100; ++i) {
  try { if ((await fetch(BASE)).ok) break; } catch (e) { /* not up yet */ }
  await sleep(100);
}
const flags = ['--headless=new', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required', '--mute-audio',
  `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.FL_CHROMIUM || '/usr/bin/chromium', args: flags, headless: false });
const rootPid = browser.process().pid;
try {
  await capture(browser);  // compiles the code once; not counted
  const times = [];
  for (let i = 0; i < +captureRuns; ++i) {
    const { seconds, refreshes } = await capture(browser);
    times.push(refreshes / 70 / seconds);
    console.log(`capture ${i + 1}: ${refreshes} refreshes in ${seconds.toFixed(3)} s = ${(refreshes / 70 / seconds).toFixed(1)}x real time`);
  }
  if (times.length) console.log(`capture median: ${median(times).toFixed(1)}x real time (min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)})`);
  const runs = [];
  for (let i = 0; i < +showRuns; ++i) {
    const r = await show(browser, rootPid);
    runs.push(r);
    console.log(`show ${i + 1}, ${fromSeconds}-${+fromSeconds + +seconds} s: main thread ${r.main.toFixed(1)} %, renderer ${r.renderer.toFixed(1)} %, whole browser ${r.whole.toFixed(1)} % of one core`);
  }
  if (runs.length) {
    const m = (key) => median(runs.map((r) => r[key])).toFixed(1);
    console.log(`show median, ${fromSeconds}-${+fromSeconds + +seconds} s: main thread ${m('main')} %, renderer ${m('renderer')} %, whole browser ${m('whole')} % of one core`);
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
