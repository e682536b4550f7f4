// The page in headless Chromium (Debian's), driven by playwright-core: each case checks what the
// page shows. Usage: node run.mjs SITE NATIVE_ZABO [case name filter]
import {spawn, spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const require = createRequire(path.join(root, 'web/package.json'));
const {chromium} = require('playwright-core');

const [site, native, filter] = process.argv.slice(2);
const nativeZabo = path.resolve(native);
const CHROMIUM = process.env.ZABO_CHROMIUM || '/usr/bin/chromium';
const BANNER = 'ZABO++ 1.0.10\n\n';
const PROMPT = ':- ';

// --- The server and the browser -------------------------------------------------------------

function startServer(directory, headers = true) {
  const args = [path.join(root, 'web/serve.py'), directory, '0'];
  if (!headers) args.push('--no-isolation');
  const server = spawn('python3', args, {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const match = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (match) resolve({server, url: match[0]});
    });
    server.on('exit', (code) => reject(new Error(`server ended (${code})`)));
  });
}

// --- What the page shows ----------------------------------------------------------------------

// The terminal's rows as text, trailing blanks cut.
async function screen(page) {
  return page.evaluate(() => {
    const buffer = term.buffer.active;
    const rows = [];
    for (let i = 0; i < buffer.length; ++i) {
      rows.push(buffer.getLine(i).translateToString(true).replace(/\s+$/, ''));
    }
    while (rows.length && rows[rows.length - 1] === '') rows.pop();
    return rows.join('\n');
  });
}

const transcript = (page) => page.evaluate(() => zaboPage.transcript);
const stripColours = (text) => text.replace(/\x1b\[[0-9;]*m/g, '');

// Waits until the engine has asked for the nth line at the prompt (counting from 1) and the
// line editor is ready for keys.
async function waitForPrompt(page, n, timeout = 10000) {
  await page.waitForFunction(
      (n) => zaboPage.waiting && zaboPage.waiting.ready && !zaboPage.waiting.key &&
          zaboPage.transcript.replace(/\x1b\[[0-9;]*m/g, '').split(':- ').length - 1 >= n,
      n, {timeout});
}

// A new page of the site, once its first prompt waits.
async function open(context, url, hash = '') {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(`  page error: ${error.message}`));
  await page.goto(url + hash);
  await waitForPrompt(page, 1);
  return page;
}

async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// Types a line at the prompt and waits for the prompt after it.
async function run(page, text) {
  const before = await page.evaluate(
      () => zaboPage.transcript.replace(/\x1b\[[0-9;]*m/g, '').split(':- ').length - 1);
  await typeLine(page, text);
  await waitForPrompt(page, before + 1);
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

function assertIncludes(text, part, what) {
  assert(text.includes(part), `${what}: ${JSON.stringify(part)} not in\n${text}`);
}

// --- The cases -----------------------------------------------------------------------------

const cases = [];
const test = (name, body) => cases.push({name, body});

test('the worked example of the README', async ({context, url}) => {
  const page = await open(context, url);
  await run(page, '2 3 + !');
  await run(page, '3(!1-)');
  await run(page, 'Compte (!1-)X.');
  await run(page, '5 Compte');
  const shown = await screen(page);
  assertIncludes(shown, 'ZABO++ 1.0.10', 'banner');
  assertIncludes(shown, ':- 2 3 + !\n5', 'sum');
  assertIncludes(shown, ':- 3(!1-)\n3 2 1', 'countdown');
  assertIncludes(shown, ':- 5 Compte\n5 4 3 2 1', 'phrase');
});

test('C colours the output', async ({context, url}) => {
  const page = await open(context, url);
  await run(page, '12 C 7 !');
  // The cell of the 7 has the colour the console's attribute 12 gives: bright red.
  const colour = await page.evaluate(() => {
    const buffer = term.buffer.active;
    for (let i = buffer.length - 1; i >= 0; --i) {
      const line = buffer.getLine(i);
      if (line.translateToString(true).trim() === '7') return line.getCell(0).getFgColor();
    }
    return -1;
  });
  assert(colour === 9, `the 7 has colour ${colour}, not bright red (9)`);
});

// The first line waits in the worker for the engine's warm-up, which the page hears of once it
// is over; an interrupt is for the line only once the line runs. Left to itself the line runs
// until the guard stops it ("Boucle sans fin"), so the message tells a stop from the guard.
const lineRuns = (page) => page.waitForFunction(
    () => zaboPage.running && !zaboPage.waiting && zaboPage.warmUpMs !== null);

test('Ctrl-C stops 1(1+), then a new line runs', async ({context, url}) => {
  const page = await open(context, url);
  await typeLine(page, '1(1+)');
  await lineRuns(page);
  const start = Date.now();
  await page.keyboard.press('Control+C');
  await waitForPrompt(page, 2);
  const took = Date.now() - start;
  assertIncludes(await screen(page), 'Arret de la machine ...', 'interrupt message');
  await run(page, '6 7 * !');
  assertIncludes(await screen(page), ':- 6 7 * !\n42', 'next line');
  console.log(`  stopped after ${took} ms`);
});

test("the guard stops a line of 10^9 instructions; the page stays live meanwhile",
     async ({context, url}) => {
  const page = await open(context, url);
  await typeLine(page, '1(1+)');
  await page.waitForFunction(() => zaboPage.running);
  // The page answers while the worker runs: the panel's counter moves.
  await page.waitForFunction(() => Number(document.getElementById('count').textContent) > 0);
  await waitForPrompt(page, 2, 120000);
  assertIncludes(await screen(page), 'Boucle sans fin...1000000003', 'guard message');
});

test('the Stop button stops a run', async ({context, url}) => {
  const page = await open(context, url);
  await typeLine(page, '1(1+)');
  await lineRuns(page);
  await page.waitForFunction(() => !document.getElementById('stop').disabled);
  await page.click('#stop');
  await waitForPrompt(page, 2);
  assertIncludes(await screen(page), 'Arret de la machine ...', 'interrupt message');
});

test('I reads a number typed on the page', async ({context, url}) => {
  const page = await open(context, url);
  await typeLine(page, 'I 2 * !');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.ready &&
                                 zaboPage.waiting.kind === 0);
  await typeLine(page, '21');
  await waitForPrompt(page, 2);
  assertIncludes(await screen(page), '21\n42', 'answer and result');
});

test('S, reload, L brings the phrases and the stack back', async ({context, url}) => {
  let page = await open(context, url);
  await run(page, 'Triple =2*+. "trois fois"');
  await run(page, '4 5');
  await typeLine(page, 'S');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.kind === 2);
  await typeLine(page, 'maLib');
  await waitForPrompt(page, 4);
  // The save reaches the browser's storage once the page hears of it.
  await page.waitForFunction(() => zaboPage.files.has('maLib.txt'));
  // The panel lists the saved file; a click downloads it as saved.
  const [download] = await Promise.all([page.waitForEvent('download'),
                                        page.click('#files a')]);
  const saved = readFileSync(await download.path(), 'latin1');
  assert(download.suggestedFilename() === 'maLib.txt' &&
             saved.startsWith('Triple\t=2*+.\t"trois fois"\n'),
         `downloaded ${download.suggestedFilename()}: ${JSON.stringify(saved)}`);
  await page.reload();
  await waitForPrompt(page, 1);
  await typeLine(page, 'L');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.kind === 2);
  // Tab completes the file's name at the question.
  await page.keyboard.type('maL');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await waitForPrompt(page, 2);
  await run(page, '?');
  await run(page, '2 Triple !');
  const shown = await screen(page);
  assertIncludes(shown, 'maLib.txt', 'completed file name');
  assertIncludes(shown, 'Triple', 'phrase listed');
  assertIncludes(shown, 'S = {4 5 }', 'stack back');
  assertIncludes(shown, ':- 2 Triple !\n6', 'phrase runs');
});

test('Tab completes a phrase name', async ({context, url}) => {
  const page = await open(context, url);
  await run(page, 'Quarante 40.');
  await page.keyboard.type('2 Qua');
  await page.keyboard.press('Tab');
  await page.keyboard.type(' + !');
  await page.keyboard.press('Enter');
  await waitForPrompt(page, 3);
  assertIncludes(await screen(page), ':- 2 Quarante + !\n42', 'completed line');
});

test('Tab lists phrases with their comments; control characters are shown, never obeyed',
     async ({context, url}) => {
  const page = await open(context, url);
  await page.setInputFiles('#add-file', [
    {name: 'bibli.txt', mimeType: 'text/plain',
     buffer: Buffer.from('Bonjour\t42 !.\t"dit bonjour en entier"\nBonsoir\t43 !.\n' +
                         'Bonne\t1.\t"a\x1b[2Jb"\n')},
    {name: 'a\x1b[31mx.txt', mimeType: 'text/plain', buffer: Buffer.from('Un\t1.\n')},
  ]);
  await page.waitForFunction(() => zaboPage.files.has('bibli.txt') && zaboPage.files.size === 2);
  assert(await page.evaluate(() => zaboPage.files.has('a_[31mx.txt')),
         `file names: ${await page.evaluate(() => [...zaboPage.files.keys()])}`);
  await typeLine(page, 'L');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.kind === 2);
  // At the question, Tab lists the files; the question, and only it, is drawn again under them.
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => {
    const buffer = term.buffer.active;
    const row = (i) => buffer.getLine(i).translateToString(true).trimEnd();
    const y = buffer.baseY + buffer.cursorY;
    return y > 0 && row(y - 1).includes('bibli.txt');
  });
  const listed = (await screen(page)).split('\n').slice(-2);
  assert(listed[0] === 'a_[31mx.txt  bibli.txt  zalib.txt' && listed[1] === 'Librairie: (zalib) :',
         `listed ${JSON.stringify(listed)}`);
  await typeLine(page, 'bibli');
  await waitForPrompt(page, 2);
  await page.keyboard.type('Bo');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  // The list, then the line again under it.
  await page.waitForFunction(() => {
    const buffer = term.buffer.active;
    const row = (i) => buffer.getLine(i).translateToString(true).trimEnd();
    const y = buffer.baseY + buffer.cursorY;
    return row(y) === ':- Bon' && y > 0 && row(y - 1) === 'Bonsoir';
  });
  const rows = (await screen(page)).split('\n');
  for (const row of ['Bonjour  dit bonjour en entier', 'Bonsoir', 'Bonne  a^[[2Jb']) {
    assert(rows.includes(row), `${JSON.stringify(row)} not a row of\n${rows.join('\n')}`);
  }
  assertIncludes(rows.join('\n'), 'ZABO++ 1.0.10', 'the screen was not cleared');
});

test('a shared link cannot hide what it runs: control characters are not typed',
     async ({context, url}) => {
  // U+009B is the terminal's one-character CSI: 2J would clear the screen.
  const page = await open(context, url, '#run=' + encodeURIComponent('\u009b2J5 !\x1b[2J'));
  await waitForPrompt(page, 2);
  const shown = await screen(page);
  assertIncludes(shown, 'ZABO++ 1.0.10', 'banner still on the screen');
  assertIncludes(shown, ':- 2J5 !\n5', 'the line as it runs');
});

test('Up recalls a line after a reload; line editing keys', async ({context, url}) => {
  let page = await open(context, url);
  await run(page, '1 2 + !');
  await page.reload();
  await waitForPrompt(page, 1);
  await page.keyboard.press('ArrowUp');
  // 1 2 + ! becomes 3 9 2 * ! by Home, Right, typing, End, Left, Backspace, Delete.
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.type(' 9');
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('*');
  await page.keyboard.press('Home');
  await page.keyboard.press('Delete');
  await page.keyboard.type('3');
  await page.keyboard.press('Enter');
  await waitForPrompt(page, 2);
  assertIncludes(await screen(page), ':- 3 9 2 * !\n18', 'edited line');
});

test('the engine warms up at the first prompt without touching the session', async ({context, url}) => {
  const page = await open(context, url);
  // Pasted at once, so it waits for the warm-up, then runs on the user's own records: empty
  // stacks, no phrase, the count of this line alone.
  await page.evaluate(() => term.paste('?F\nO!\n'));
  await waitForPrompt(page, 3);
  const ms = await page.evaluate(() => zaboPage.warmUpMs);
  assert(typeof ms === 'number' && ms >= 0 && ms < 1000, `warm-up took ${ms} ms`);
  const shown = stripColours(await transcript(page));
  assert(shown.endsWith(':- S = {} \n\n:- 1 \n:- '), `after the warm-up: ${JSON.stringify(shown)}`);
  assert(await page.$$eval('#phrases tr', (rows) => rows.length) === 0, 'the phrase table is empty');
});

test('the stack panel shows S and M', async ({context, url}) => {
  const page = await open(context, url);
  await run(page, '1 2 3');
  await page.waitForFunction(() => document.querySelectorAll('#s-stack li').length === 3);
  let s = await page.$$eval('#s-stack li', (items) => items.map((i) => i.textContent));
  assert(s.join(' ') === '3 2 1', `S shows ${s}`);
  assert(await page.textContent('#s-depth') === '(3)', 'S depth');
  // < moves the top of S onto M, > brings it back.
  await run(page, '<');
  await page.waitForFunction(() => document.querySelectorAll('#m-stack li').length === 1);
  const m = await page.$$eval('#m-stack li', (items) => items.map((i) => i.textContent));
  s = await page.$$eval('#s-stack li', (items) => items.map((i) => i.textContent));
  assert(m.join(' ') === '3' && s.join(' ') === '2 1', `M shows ${m}, S shows ${s}`);
  await run(page, '>');
  await page.waitForFunction(() => document.querySelectorAll('#m-stack li').length === 0 &&
                                 document.querySelectorAll('#s-stack li').length === 3);
  const count = await page.textContent('#count');
  assert(Number(count) > 0, `O shows ${count}`);
});

test('a shared link runs its line', async ({context, url}) => {
  const page = await open(context, url, '#run=' + encodeURIComponent('6 7 * !'));
  await waitForPrompt(page, 2);
  assertIncludes(await screen(page), ':- 6 7 * !\n42', 'linked line');
  // The Share button writes the link of the line being typed.
  await page.keyboard.type('2 2 + !');
  await page.click('#share');
  const link = await page.evaluate(() => zaboPage.sharedLink);
  assert(link.endsWith('#run=' + encodeURIComponent('2 2 + !')), `link ${link}`);
});

test('a shared link never answers a file question: it cannot overwrite a library',
     async ({context, url}) => {
  let page = await open(context, url);
  await run(page, 'Mien 42. "le mien"');
  await typeLine(page, 'S');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.kind === 2);
  await typeLine(page, 'mabib');
  await waitForPrompt(page, 3);
  await page.waitForFunction(() => zaboPage.files.has('mabib.txt'));
  const kept = await page.evaluate(() => [...zaboPage.files.get('mabib.txt')]);
  await page.close();
  page = await open(context, url, '#run=' + encodeURIComponent('Autre 1.\nS\nmabib\n7 !\n'));
  // The link's line runs, then its S waits for the user: the rest of the link is dropped.
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.ready &&
                                 zaboPage.waiting.kind === 2);
  await page.waitForTimeout(300);
  assert(await page.evaluate(() => zaboPage.waiting && zaboPage.waiting.kind === 2),
         'the question was answered');
  assertIncludes(await page.textContent('#notice'), 'question de fichier', 'notice');
  await page.keyboard.press('Control+C');
  await waitForPrompt(page, 3);
  const now = await page.evaluate(() => [...zaboPage.files.get('mabib.txt')]);
  assert(JSON.stringify(now) === JSON.stringify(kept), 'the library was overwritten');
  assert(!(await screen(page)).includes('\n7'), 'the rest of the link ran');
});

test('a file added from the computer loads with L', async ({context, url}) => {
  const page = await open(context, url);
  const dir = mkdtempSync(path.join(tmpdir(), 'zabo-browser-'));
  const file = path.join(dir, 'ajout.txt');
  writeFileSync(file, 'Sept\t7.\t"sept"\n');
  await page.setInputFiles('#add-file', file);
  await page.waitForFunction(() => zaboPage.files.has('ajout.txt'));
  rmSync(dir, {recursive: true});
  await typeLine(page, 'L');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.kind === 2);
  await typeLine(page, 'ajout');
  await waitForPrompt(page, 2);
  await run(page, 'Sept 6 * !');
  assertIncludes(await screen(page), ':- Sept 6 * !\n42', 'loaded phrase');
});

test('pasted lines run one after another', async ({context, url}) => {
  const page = await open(context, url);
  await page.evaluate(() => term.paste('1 !\n2 !\n3 !\n'));
  await waitForPrompt(page, 4);
  assertIncludes(await screen(page), ':- 1 !\n1\n:- 2 !\n2\n:- 3 !\n3', 'three lines');
});

test('H shows the help by pages', async ({context, url}) => {
  const page = await open(context, url);
  await typeLine(page, 'H');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.key);
  assertIncludes(await screen(page), './. (esc:stop)', 'pause line');
  await page.keyboard.press('Escape');
  await waitForPrompt(page, 2);
});

test('the standard library is there from the start; L lists it in the panel', async ({context, url}) => {
  const page = await open(context, url);
  await typeLine(page, 'L');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.kind === 2);
  await page.keyboard.press('Enter');
  await waitForPrompt(page, 2);
  await page.waitForFunction(() => document.querySelectorAll('#phrases tr').length > 0);
  const rows = await page.$$eval('#phrases tr', (r) => r.map((row) => row.cells[0].textContent));
  assertIncludes(await screen(page), rows[0], 'first phrase listed by the terminal too');
});

test('on a narrow window the panel folds under the terminal', async ({browser, url}) => {
  const context = await browser.newContext({viewport: {width: 600, height: 900}});
  try {
    const page = await open(context, url);
    const terminal = await page.locator('#terminal').boundingBox();
    const panel = await page.locator('#panel').boundingBox();
    assert(panel.y >= terminal.y + terminal.height - 1 && panel.width > 500,
           `panel at ${JSON.stringify(panel)}, terminal at ${JSON.stringify(terminal)}`);
  } finally {
    await context.close();
  }
});

test('Q ends the session with a message and a button for a new one', async ({context, url}) => {
  const page = await open(context, url);
  await typeLine(page, 'Q');
  await page.waitForSelector('#ended:not([hidden])');
  await page.click('#restart');
  await waitForPrompt(page, 1);
  await run(page, '5 !');
  assertIncludes(await screen(page), ':- 5 !\n5', 'new session');
});

test('Ctrl-D at an empty prompt ends the session', async ({context, url}) => {
  const page = await open(context, url);
  await page.keyboard.press('Control+D');
  await page.waitForSelector('#ended:not([hidden])');
  assertIncludes(await page.textContent('#ended-text'), 'Fin de la session', 'end message');
});

test('leaving the page with typed phrases not saved asks first', async ({context, url}) => {
  const page = await open(context, url);
  await run(page, 'Ab 1.');
  await page.waitForFunction(() => zaboPage.unsaved === 1);
  const asked = new Promise((resolve) => page.once('dialog', async (dialog) => {
    resolve(dialog.type());
    await dialog.dismiss();
  }));
  await page.close({runBeforeUnload: true});
  assert(await asked === 'beforeunload', 'no question before leaving');
  // Saved, the page is left without a question.
  assert(!page.isClosed(), 'the page closed though the question was answered no');
  await typeLine(page, 'S');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.kind === 2);
  await typeLine(page, 'ab');
  await waitForPrompt(page, 3);
  await page.waitForFunction(() => zaboPage.unsaved === 0);
  let questions = 0;
  page.on('dialog', (dialog) => {
    ++questions;
    dialog.dismiss();
  });
  const closed = page.waitForEvent('close', {timeout: 5000});
  await page.close({runBeforeUnload: true});
  await closed;
  assert(questions === 0, 'asked again after the save');
});

test('Ctrl-C while a line is typed drops it and prompts again', async ({context, url}) => {
  const page = await open(context, url);
  await page.keyboard.type('12 3');
  await page.keyboard.press('Control+C');
  // The engine reports the interrupt and waits for the line again; the page draws the prompt.
  await page.waitForFunction(() => zaboPage.transcript.includes('Arret de la machine') &&
                                 zaboPage.waiting && zaboPage.waiting.ready);
  await run(page, '7 !');
  const shown = await screen(page);
  assertIncludes(shown, 'Arret de la machine ...', 'interrupt message');
  assertIncludes(shown, ':- 7 !\n7', 'next line');
  assert(!shown.includes('12 3\n'), 'the dropped line did not run');
  // The interrupt did its work on the typed text: the line after it runs whole.
  await run(page, '3(!1-)');
  assertIncludes(await screen(page), ':- 3(!1-)\n3 2 1', 'whole line after the interrupt');
});

const UNKNOWN = 'La machine ne connait pas le caractere \u20ac (U+20AC) : ligne non executee';

test('a line with a character the machine cannot hold is not run; Up brings it back',
     async ({context, url}) => {
  const page = await open(context, url);
  const refused = (n) => page.waitForFunction(
      (n) => zaboPage.transcript.split('(U+20AC)').length - 1 >= n && zaboPage.waiting &&
          zaboPage.waiting.ready,
      n, {timeout: 10000});
  await typeLine(page, '1 2 \u20ac');
  await refused(1);
  // Nothing runs: the Stop button is off and the panel's clock stands still.
  assert(await page.evaluate(() => !zaboPage.running && document.getElementById('stop').disabled),
         'the page shows the refused line as running');
  // The same prompt again, and the line in the history to be mended.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Backspace');
  await typeLine(page, '+ !');
  await waitForPrompt(page, 2);
  await typeLine(page, 'Pr\u20acx =.');
  await refused(2);
  await page.keyboard.press('Enter');
  await waitForPrompt(page, 3);
  // At a question too: I asks again.
  await typeLine(page, 'I !');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.ready &&
                                 zaboPage.waiting.kind === 0);
  await typeLine(page, '4\u20ac');
  await refused(3);
  await typeLine(page, '21');
  await waitForPrompt(page, 4);
  await run(page, 'F ?');
  const shown = await screen(page);
  assertIncludes(shown, `:- 1 2 \u20ac\n${UNKNOWN}\n:- 1 2 + !\n3`, 'first line refused');
  assertIncludes(shown, `:- Pr\u20acx =.\n${UNKNOWN}\n:-\n`, 'second line refused');
  assertIncludes(shown, `I: 4\u20ac\n${UNKNOWN}\nI: 21\n21`, 'answer refused');
  // F lists an empty table; ! leaves its value, so only the two printed values stand.
  assertIncludes(shown, ':- F ?\n\nS = {3 21 }', 'nothing defined, nothing pushed');
  assert(!shown.includes('S = {1 2 }') && !shown.includes('?x'), `ran a refused line:\n${shown}`);
});

test('Ctrl-C or Ctrl-D at a question leaves it and stops its line', async ({context, url}) => {
  const page = await open(context, url);
  let prompts = 1;
  let interrupts = 0;
  for (const key of ['Control+C', 'Control+D']) {
    for (const [line, kind] of [['I 5 !', 0], ['L 5 !', 2], ['P 5 !', 2], ['S 5 !', 2]]) {
      await typeLine(page, line);
      await page.waitForFunction((kind) => zaboPage.waiting && zaboPage.waiting.ready &&
                                     zaboPage.waiting.kind === kind, kind);
      await page.keyboard.press(key);
      await waitForPrompt(page, ++prompts);
      const text = await transcript(page);
      assert(text.split('Arret de la machine ...').length - 1 === ++interrupts,
             `${key} at ${line}: no interrupt message in\n${text}`);
    }
  }
  await run(page, 'F ?');
  const shown = await screen(page);
  assertIncludes(shown, ':- F ?\n\nS = {}', 'nothing pushed, loaded or run');
  assert(!shown.includes('5\n') && !shown.includes(':- :-'), `screen:\n${shown}`);
  assert(await page.evaluate(() => !zaboPage.ended && zaboPage.files.size === 0),
         'the session ended or a file was written');
});

test('Ctrl-D with typed phrases not saved warns once; a second one leaves',
     async ({context, url}) => {
  const page = await open(context, url);
  await run(page, 'Ab 1. Cd 2.');
  await page.keyboard.press('Control+D');
  await waitForPrompt(page, 3);
  assertIncludes(await screen(page),
                 '2 phrases tapees ne sont pas enregistrees (S les enregistre) ; ' +
                     'Ctrl-D encore pour quitter\n:-',
                 'warning');
  assert(!(await page.evaluate(() => zaboPage.ended)), 'the first Ctrl-D ended the session');
  await page.keyboard.press('Control+D');
  await page.waitForSelector('#ended:not([hidden])');
});

test('bad files: one too large is refused, one that is no library loads as at the console',
     async ({context, url}) => {
  const page = await open(context, url);
  await page.setInputFiles('#add-file', {name: 'enorme.txt', mimeType: 'text/plain',
                                         buffer: Buffer.alloc(5 << 20, 0x41)});
  await page.waitForSelector('#notice:not([hidden])');
  assertIncludes(await page.textContent('#notice'), 'trop grand', 'notice');
  const garbage = Buffer.from('\x00\x01((( pas une librairie\n\xff\xfe)\t\t\n');
  await page.setInputFiles('#add-file', {name: 'bizarre.txt', mimeType: 'text/plain',
                                         buffer: garbage});
  await page.waitForFunction(() => zaboPage.files.has('bizarre.txt'));
  await page.evaluate(() => term.paste('L\nbizarre\n5 !\n'));
  await waitForPrompt(page, 3);
  const dir = mkdtempSync(path.join(tmpdir(), 'zabo-browser-'));
  writeFileSync(path.join(dir, 'bizarre.txt'), garbage);
  const native = spawnSync(nativeZabo, [], {input: 'L\nbizarre\n5 !\n', cwd: dir});
  rmSync(dir, {recursive: true});
  const shown = stripColours(await transcript(page));
  assert(shown === native.stdout.toString('utf8'),
         `page    ${JSON.stringify(shown)}\nconsole ${JSON.stringify(native.stdout.toString())}`);
});

// The most the machine reads of a line at once, and what the page says of a longer one.
const LINE_PIECE = 997;
const longLine = (length) => `Ligne de ${length} caracteres : la machine en prend ${LINE_PIECE} ` +
    'a la fois, elle est executee en morceaux\n';

test('a line longer than the shared text area runs whole, announced', async ({context, url}) => {
  const page = await open(context, url);
  // 9000 bytes of UTF-8, more than the 8 KiB the page hands over at once, é being two bytes.
  const line = '\u00e9'.repeat(2) + ' '.repeat(8990) + '5 !';
  await typeLine(page, 'Q\u00e9 1.');
  await page.evaluate((text) => term.paste(text), line.replace('\u00e9\u00e9', 'Q\u00e9') + '\n');
  await page.waitForFunction(() => zaboPage.transcript.includes('5 \n'), null, {timeout: 10000});
  const shown = stripColours(await transcript(page));
  assertIncludes(shown, longLine(8995), 'announcement');
  assert(!shown.includes('Verifier'), `the line was cut:\n${shown.slice(0, 400)}`);
});

// Sessions of the console's transcripts, through the page and through a pipe.
const SESSIONS = [
  '2 3 + !\n?\n',
  'Carre =*. 5 !\n7 Carre !\n',
  'D\n1 2 +\nAb 1.\nD\n',
  '1 (\nUn 5.(\n2 !\nUn\n',
  'Un 1. Deux 2. \u00a7 Un Deux + !\n',
  'R\u00e9sultat 42.\nR\u00e9sultat !\nF\n',
  '1 2 3 < > + 4 # - ! 10(=!1-)X 0 5 - 3 / ! 7 0 / !\n',
  ' '.repeat(997) + '5 !\n',
  'I 2 * !\n21\nI ! ?\n\n',
];

test('the page shows what the console writes', async ({context, url}) => {
  for (const session of SESSIONS) {
    const native = spawnSync(nativeZabo, [], {input: session, cwd: tmpdir()});
    let expected = native.stdout.toString('utf8');
    // A first line longer than the machine reads at once is announced on the page, as at a
    // terminal, after its prompt; through a pipe the console runs it without a word.
    const first = session.split('\n')[0];
    if (first.length > LINE_PIECE) {
      expected = expected.replace(BANNER + PROMPT, BANNER + PROMPT + longLine(first.length));
    }
    const page = await open(context, url);
    await page.evaluate((text) => term.paste(text), session);
    // As many prompts as the console showed: a long line is read in pieces, one per prompt.
    await waitForPrompt(page, expected.split(PROMPT).length - 1);
    const shown = stripColours(await transcript(page));
    assert(shown === expected,
           `session ${JSON.stringify(session)}:\npage    ${JSON.stringify(shown)}\n` +
               `console ${JSON.stringify(expected)}`);
    await page.close();
  }
});

test('storage refused (a private window): the page says so and the session works',
     async ({context, url}) => {
  await context.addInitScript(() => {
    indexedDB.open = () => {
      throw new DOMException('refused', 'SecurityError');
    };
    Storage.prototype.setItem = () => {
      throw new DOMException('refused', 'QuotaExceededError');
    };
  });
  const page = await open(context, url);
  assertIncludes(await page.textContent('#notice'), 'stockage du navigateur est refuse', 'notice');
  await run(page, 'Un 1.');
  await typeLine(page, 'S');
  await page.waitForFunction(() => zaboPage.waiting && zaboPage.waiting.kind === 2);
  await typeLine(page, 'ici');
  await waitForPrompt(page, 3);
  await page.waitForFunction(() => zaboPage.files.has('ici.txt'));
  await run(page, 'Un !');
  assertIncludes(await screen(page), ':- Un !\n1', 'session goes on');
});

test('a page without cross-origin isolation says what the host must send', async ({browser}) => {
  const {server, url} = await startServer(site, false);
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForSelector('#notice:not([hidden])');
    assertIncludes(await page.textContent('#notice'), 'Cross-Origin-Embedder-Policy: require-corp',
                   'notice');
    await context.close();
  } finally {
    server.kill();
  }
});

// --- Running them ----------------------------------------------------------------------------

const browser = await chromium.launch({executablePath: CHROMIUM, args: ['--no-sandbox']});
const {server, url} = await startServer(site);
let failed = 0;
let ran = 0;
for (const c of cases) {
  if (filter && !c.name.includes(filter)) continue;
  ++ran;
  const context = await browser.newContext();
  const started = Date.now();
  try {
    await c.body({browser, context, url});
    console.log(`ok   ${c.name} (${Date.now() - started} ms)`);
  } catch (error) {
    ++failed;
    console.log(`FAIL ${c.name}\n  ${String(error.stack || error).replace(/\n/g, '\n  ')}`);
  } finally {
    await context.close();
  }
}
server.kill();
await browser.close();
console.log(`browser: ${ran - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
