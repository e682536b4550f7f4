// The browser row of run_bench.py: runs workload files through the page in headless Chromium
// and prints, as JSON, the time of each file's last line as the worker measured it (the engine's
// own run, without the page around it), the time to the first prompt, and the site's sizes.
// Each line's transcript is given too, so that the caller checks what the page printed.
// Usage: node browser_bench.mjs SITE REPEAT FILE...
import {spawn} from 'node:child_process';
import {createRequire} from 'node:module';
import {readFileSync, readdirSync, statSync} from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'web/package.json'));
const {chromium} = require('playwright-core');

const [site, repeatText, ...files] = process.argv.slice(2);
const repeat = Number(repeatText);

const server = spawn('python3', [path.join(root, 'web/serve.py'), site, '0'],
                     {stdio: ['ignore', 'pipe', 'inherit']});
const url = await new Promise((resolve) => {
  let text = '';
  server.stdout.on('data', (chunk) => {
    text += chunk;
    const match = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
    if (match) resolve(match[0]);
  });
});

const browser = await chromium.launch({executablePath: process.env.ZABO_CHROMIUM ||
                                           '/usr/bin/chromium', args: ['--no-sandbox']});
const ready = () => zaboPage.waiting && zaboPage.waiting.ready && !zaboPage.waiting.key;
const result = {workloads: {}, firstPromptMs: [], sizes: {}};

for (let r = 0; r < repeat; ++r) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const started = Date.now();
  await page.goto(url);
  await page.waitForFunction(ready, null, {timeout: 30000});
  result.firstPromptMs.push(Date.now() - started);
  // Each file runs first on a fresh page ("first run": the browser compiles the engine's hot
  // functions again once they have run a while, and a line already running keeps the first
  // code), then twice more, with the panel's refreshes on and off: the panel must not slow it.
  const order = [];
  for (const f of files) order.push([f, 'first run'], [f, ''], [f, 'panel off']);
  for (const [file, label] of order) {
    const panelOff = label === 'panel off';
    await page.evaluate((off) => {
      zaboPage.panelOff = off;
    }, panelOff);
    const lines = readFileSync(file, 'utf8');
    const before = await page.evaluate(() => zaboPage.lines.length);
    const count = lines.split('\n').filter((l) => l !== '').length;
    await page.evaluate((text) => term.paste(text), lines);
    await page.waitForFunction((n) => zaboPage.lines.length >= n && zaboPage.waiting &&
                                   zaboPage.waiting.ready, before + count, {timeout: 600000});
    const last = await page.evaluate(() => zaboPage.lines[zaboPage.lines.length - 1]);
    const name = path.basename(file) + (label ? ` (${label})` : '');
    (result.workloads[name] ||= []).push({ms: last.ms, count: last.count,
                                          output: await page.evaluate(() => zaboPage.transcript)});
  }
  await context.close();
}
for (const name of readdirSync(site)) {
  if (!name.startsWith('.')) result.sizes[name] = statSync(path.join(site, name)).size;
}
await browser.close();
server.kill();
console.log(JSON.stringify(result));
