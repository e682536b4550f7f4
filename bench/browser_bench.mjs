// The browser row of run_bench.py: runs workload files through the page in headless Chromium
// and prints, as JSON, the time of each file's last line as the worker measured it (the engine's
// own run, without the page around it), the time to the first prompt and of the engine's
// warm-up there, and the site's sizes.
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
const result = {workloads: {}, firstPromptMs: [], warmUpMs: [], sizes: {}};
// Runs of each file after the first, in pairs: the panel refreshing, then not (the page's
// refreshes skipped), so that machine load that comes and goes falls on both alike.
const PANEL_PAIRS = 3;

// Pastes a file's lines, waits for their end, and returns the last line's figures, with the
// time from the paste to the end as seen from outside the page (this includes any wait of the
// engine before it read the line, such as its warm-up at the first prompt).
async function runFile(page, file, panelOff) {
  await page.evaluate((off) => {
    zaboPage.panelOff = off;
  }, panelOff);
  const lines = readFileSync(file, 'utf8');
  const before = await page.evaluate(() => zaboPage.lines.length);
  const count = lines.split('\n').filter((l) => l !== '').length;
  const pasted = Date.now();
  await page.evaluate((text) => term.paste(text), lines);
  await page.waitForFunction((n) => zaboPage.lines.length >= n && zaboPage.waiting &&
                                 zaboPage.waiting.ready, before + count,
                             {timeout: 600000, polling: 5});
  const wallMs = Date.now() - pasted;
  const last = await page.evaluate(() => zaboPage.lines[zaboPage.lines.length - 1]);
  return {ms: last.ms, count: last.count, wallMs,
          output: await page.evaluate(() => zaboPage.transcript)};
}

for (let r = 0; r < repeat; ++r) {
  for (const file of files) {
    // Each file runs first on a fresh page, pasted as soon as the first prompt shows ("first
    // run": the engine warms up there, and the line waits for it), then in pairs.
    const context = await browser.newContext();
    const page = await context.newPage();
    const started = Date.now();
    await page.goto(url);
    await page.waitForFunction(ready, null, {timeout: 30000, polling: 5});
    result.firstPromptMs.push(Date.now() - started);
    const name = path.basename(file);
    (result.workloads[`${name} (first run)`] ||= []).push(await runFile(page, file, false));
    result.warmUpMs.push(await page.evaluate(() => zaboPage.warmUpMs));
    for (let pair = 0; pair < PANEL_PAIRS; ++pair) {
      (result.workloads[name] ||= []).push(await runFile(page, file, false));
      (result.workloads[`${name} (panel off)`] ||= []).push(await runFile(page, file, true));
    }
    await context.close();
  }
}
for (const name of readdirSync(site)) {
  if (!name.startsWith('.')) result.sizes[name] = statSync(path.join(site, name)).size;
}
await browser.close();
server.kill();
console.log(JSON.stringify(result));
