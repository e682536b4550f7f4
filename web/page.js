// The ZABO++ page: the terminal widget and its line editor, the panel, the files kept in the
// browser's storage. The engine runs in worker.js; it waits on the shared buffer `io` for each
// line or key, and the page reads the stacks from the engine's own memory, which is shared too.
'use strict';

// The shared buffer's layout is in io_layout.js, loaded before this file.
// Answers besides a count of bytes or a key (platform.h, web_console.h).
const END_OF_INPUT = -1;
const INTERRUPTED = -2;
const FILE_OFFERED = -10;
const SIG_INT = 2;
// What a line read is for (LineKind).
const KIND_COMMAND = 1;
const KIND_FILE_NAME = 2;
// What a read asks for besides a new line (web_console.cpp).
const READ_AGAIN = 1;
const READ_MORE = 2;

const HISTORY_KEY = 'zabo.history';
const HISTORY_MAX = 500;
const PANEL_VALUES = 10;
const PANEL_MS = 100;  // at most ten refreshes a second during a run

const $ = (id) => document.getElementById(id);

const term = new Terminal({
  convertEol: true,
  cursorBlink: true,
  fontFamily: 'monospace',
  fontSize: 15,
  scrollback: 5000,
  theme: {background: '#000000'},
});
const fit = new FitAddon.FitAddon();
term.loadAddon(fit);
term.open($('terminal'));
fit.fit();

// The page's state, in one record.
const page = {
  worker: null,
  io: null,         // Int32Array over the shared buffer
  ioBytes: null,
  memory: null,     // the engine's memory (a SharedArrayBuffer)
  addresses: null,
  waiting: null,    // null, or {key: true} or {kind} while the engine waits for the page
  queue: '',        // what was typed or pasted ahead of the engine's next read
  queueFromLink: false,  // the queue holds the lines of the address
  running: false,   // a typed line is running
  ended: false,
  edit: {text: '', pos: 0, startCol: 0, shown: 0, history: -1, draft: ''},
  promptRow: '',    // what stands on the row the engine's read began on, to draw it again
  row: '',          // what the output wrote since its last line feed
  redrawPrompt: false,
  phrases: [],
  unsaved: 0,       // typed phrases not saved, as the engine last said
  decoder: new TextDecoder(),
  more: null,       // the rest of a line longer than the shared text area
  transcript: '',   // everything the engine wrote, as text: the browser tests read it
  lines: [],        // what the engine said after each line (count, ms), for the benchmark
  lineStart: 0,
  warmUpMs: null,   // what the engine spent at its first prompt warming up, for the benchmark
  files: new Map(), // name -> Uint8Array, as kept in the browser's storage
  db: null,
};
window.zaboPage = page;

// --- Notices -------------------------------------------------------------------------------

function notice(text) {
  const element = $('notice');
  element.textContent = text;
  element.hidden = !text;
}

function status(text) {
  $('status').textContent = text;
}

// --- The browser's storage ----------------------------------------------------------------

function openStorage() {
  return new Promise((resolve) => {
    let request;
    try {
      request = indexedDB.open('zabo', 1);
    } catch (e) {
      resolve(null);
      return;
    }
    request.onupgradeneeded = () => request.result.createObjectStore('files');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);
    request.onblocked = () => resolve(null);
  });
}

function storedFiles(db) {
  return new Promise((resolve) => {
    const files = new Map();
    const cursor = db.transaction('files').objectStore('files').openCursor();
    cursor.onsuccess = () => {
      const c = cursor.result;
      if (!c) {
        resolve(files);
        return;
      }
      files.set(c.key, c.value);
      c.continue();
    };
    cursor.onerror = () => resolve(files);
  });
}

function storeFile(name, data) {
  page.files.set(name, data);
  showFiles();
  if (!page.db) return;
  try {
    const transaction = page.db.transaction('files', 'readwrite');
    if (data === null) {
      transaction.objectStore('files').delete(name);
    } else {
      transaction.objectStore('files').put(data, name);
    }
    // A full storage aborts the transaction; the file stays in this session's file system.
    transaction.onabort = transaction.onerror = () => notice(
        `Le stockage du navigateur a refuse ${name} (plein ?) : le fichier reste dans cette ` +
        'session mais ne sera pas garde.');
  } catch (e) {
    notice(`Le stockage du navigateur a refuse ${name} : ${e.message}`);
  }
}

function showFiles() {
  const list = $('files');
  list.textContent = '';
  for (const [name, data] of [...page.files].sort()) {
    if (data === null) continue;
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.textContent = name;
    link.href = '#';
    link.title = 'Telecharger';
    link.addEventListener('click', (event) => {
      event.preventDefault();
      download(name, data);
    });
    item.append(link, ` (${data.length} o)`);
    list.append(item);
  }
}

function download(name, data) {
  const url = URL.createObjectURL(new Blob([data], {type: 'text/plain'}));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// --- Files from the computer ----------------------------------------------------------------

// Files wait here until the engine next waits for a line: only then may its memory be written.
const offered = [];

async function addFile(file) {
  const capacity = page.addresses ? page.addresses.incomingCapacity - 512 : 0;
  if (file.size > capacity) {
    notice(`${file.name} : fichier trop grand (${file.size} o ; au plus ${capacity} o).`);
    return;
  }
  // No separator and no control character in a name: it is written to the terminal by Tab.
  const name = file.name.replace(/[\/\\\x00-\x1f\x7f-\x9f]/g, '_');
  const data = new Uint8Array(await file.arrayBuffer());
  offered.push({name, data});
  storeFile(name, data);
  notice('');
  status(`${name} ajoute : L ou P le charge.`);
  offerFiles();
}

function offerFiles() {
  if (!page.waiting || page.waiting.key || offered.length === 0) return;
  const {name, data} = offered.shift();
  const heap = new Uint8Array(page.memory);
  const at = page.addresses.incoming;
  const nameBytes = new TextEncoder().encode(name + '\n');
  heap.set(nameBytes, at);
  new DataView(page.memory).setUint32(at + nameBytes.length, data.length, true);
  heap.set(data, at + nameBytes.length + 4);
  answer(FILE_OFFERED);
}

$('add-file').addEventListener('change', (event) => {
  for (const file of event.target.files) addFile(file);
  event.target.value = '';
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  for (const file of event.dataTransfer.files) addFile(file);
});

// --- Answers to the engine -------------------------------------------------------------------

function answer(code, bytes) {
  if (bytes) {
    page.ioBytes.set(bytes.subarray(0, TEXT_CAPACITY), TEXT_OFFSET);
    code = Math.min(bytes.length, TEXT_CAPACITY);
    // The rest of a longer line: the engine asks for it at once.
    page.more = bytes.subarray(code);
  }
  page.waiting = null;
  Atomics.store(page.io, IO_ANSWER, code);
  Atomics.store(page.io, IO_STATE, STATE_ANSWERED);
  Atomics.notify(page.io, IO_STATE);
}

// Ctrl-C and the Stop button: the same three stores as the console's signal handler.
function interrupt() {
  if (!page.memory || page.ended) return;
  const words = new Int32Array(page.memory);
  const a = page.addresses;
  if (a.stop) Atomics.store(words, a.stop >> 2, SIG_INT);
  Atomics.add(words, a.pending >> 2, 1);
  Atomics.store(words, a.lastSignal >> 2, SIG_INT);
  page.queue = '';
  if (page.waiting) {
    if (!page.waiting.key) {
      term.write('^C\r\n');
      page.row = '';
      // The engine reads the prompt's line again without drawing it; a question it leaves,
      // and what comes next draws its own prompt.
      page.redrawPrompt = page.waiting.kind === KIND_COMMAND;
    }
    answer(INTERRUPTED);
  }
}

// --- The line editor -------------------------------------------------------------------------

function historyLines() {
  try {
    return JSON.parse(localStorage.getItem(HISTORY_KEY)) || [];
  } catch (e) {
    return [];
  }
}

function remember(line) {
  const lines = historyLines().filter((l) => l !== line);
  lines.push(line);
  try {
    localStorage.setItem(HISTORY_KEY, JSON.stringify(lines.slice(-HISTORY_MAX)));
  } catch (e) {
    // A private window may refuse storage: the history then lasts as long as the page.
  }
}

// The escape sequence that takes the cursor from offset `from` of the edited text to `to`.
function move(from, to) {
  const cols = term.cols;
  const e = page.edit;
  const rowFrom = Math.floor((e.startCol + from) / cols);
  const rowTo = Math.floor((e.startCol + to) / cols);
  const col = (e.startCol + to) % cols;
  let s = '';
  if (rowFrom > rowTo) s += `\x1b[${rowFrom - rowTo}A`;
  if (rowTo > rowFrom) s += `\x1b[${rowTo - rowFrom}B`;
  s += '\r';
  if (col > 0) s += `\x1b[${col}C`;
  return s;
}

function redraw() {
  const e = page.edit;
  const chars = [...e.text];
  let s = move(e.shown, 0) + '\x1b[J' + e.text;
  // A row filled to its last column leaves the cursor there until the next byte: one more
  // byte and a return put it where the arithmetic says.
  if (chars.length > 0 && (e.startCol + chars.length) % term.cols === 0) s += ' \r\x1b[K';
  s += move(chars.length, e.pos);
  e.shown = e.pos;
  term.write(s);
}

function setText(text, pos = [...text].length) {
  page.edit.text = text;
  page.edit.pos = pos;
  redraw();
}

function insert(text) {
  const e = page.edit;
  const chars = [...e.text];
  chars.splice(e.pos, 0, ...text);
  setText(chars.join(''), e.pos + [...text].length);
}

// Control characters as the terminal shows them (^[ for ESC), never obeyed.
function visible(text) {
  return text.replace(/[\x00-\x1f\x7f-\x9f]/g, (c) => {
    const code = c.charCodeAt(0);
    return code < 0x20 ? '^' + String.fromCharCode(code + 64) : code === 0x7f ? '^?' : '?';
  });
}

// Tab: a phrase name at the prompt, a file name at the questions of L, P and S (the files of
// the page and the standard library).
function complete(fileNames) {
  const e = page.edit;
  const chars = [...e.text];
  const before = chars.slice(0, e.pos).join('');
  const match = before.match(fileNames ? /[^\s]*$/ : /[A-Z][a-z\u00e0-\u00ff]*$/);
  if (!match) return;
  const stem = match[0];
  const known = fileNames ?
      ['zalib.txt', ...[...page.files].filter(([, data]) => data !== null).map(([n]) => n)] :
      page.phrases.map((p) => p[0]);
  const names = [...new Set(known)].sort().filter((n) => n.startsWith(stem));
  if (names.length === 0) return;
  let common = names[0];
  for (const n of names) {
    while (!n.startsWith(common)) common = common.slice(0, -1);
  }
  if (common.length > stem.length) {
    insert(common.slice(stem.length));
  } else if (names.length > 1) {
    // Nothing more in common: the candidates below the line, then the line again. A phrase
    // shows the start of its comment, cut short of the window's last column, as at a terminal.
    const comments = new Map(page.phrases.map((p) => [p[0], p[2]]));
    const listed = fileNames ? visible(names.join('  ')) : names.map((n) => {
      // Without the quotes the table keeps it in.
      const comment = visible((comments.get(n) || '').replace(/^"|"$/g, ''));
      return comment ? [...`${n}  ${comment}`].slice(0, term.cols - 1).join('') : n;
    }).join('\r\n');
    term.write(move(e.shown, [...e.text].length) + '\r\n' + listed + '\r\n' + page.promptRow);
    e.shown = 0;
    startEditing(false);
  }
}

function submit() {
  const e = page.edit;
  const line = e.text;
  term.write(move(e.shown, [...line].length) + '\r\n');
  // The typed line is on the screen only: what the engine writes next starts a new row.
  page.row = '';
  const kind = page.waiting.kind;
  if (kind === KIND_COMMAND) {
    if (line.trim() !== '') remember(line);
    page.running = true;
    page.lineStart = performance.now();
    $('stop').disabled = false;
  }
  answer(0, new TextEncoder().encode(line + '\n'));
}

// Takes the next key or escape sequence off the queue.
function nextToken() {
  const q = page.queue;
  if (q[0] !== '\x1b') {
    const c = String.fromCodePoint(q.codePointAt(0));
    page.queue = q.slice(c.length);
    return c;
  }
  const m = q.match(/^\x1b(\[[0-9;]*[~A-Za-z]|O[A-Za-z])/);
  const token = m ? m[0] : '\x1b';
  page.queue = q.slice(token.length);
  return token;
}

function keyCode(token) {
  if (token === '\r' || token === '\n') return 10;
  if (token === '\x7f') return 8;
  if (token.startsWith('\x1b')) return 27;
  const code = token.codePointAt(0);
  return code < 256 ? code : '?'.charCodeAt(0);
}

function takeQueue() {
  if (!page.queue) page.queueFromLink = false;
  while (page.waiting && page.queue) {
    const token = nextToken();
    if (page.waiting.key) {
      answer(keyCode(token));
      return;
    }
    editKey(token);
  }
}

function editKey(token) {
  const e = page.edit;
  const length = [...e.text].length;
  switch (token) {
    case '\r':
      if (page.queue[0] === '\n') page.queue = page.queue.slice(1);
      submit();
      return;
    case '\n':
      submit();
      return;
    case '\x7f':
    case '\b':
      if (e.pos > 0) {
        const chars = [...e.text];
        chars.splice(e.pos - 1, 1);
        setText(chars.join(''), e.pos - 1);
      }
      return;
    case '\x1b[3~':
      if (e.pos < length) {
        const chars = [...e.text];
        chars.splice(e.pos, 1);
        setText(chars.join(''), e.pos);
      }
      return;
    case '\x04':
      if (length === 0) {
        term.write('\r\n');
        page.row = '';
        answer(END_OF_INPUT);
      } else {
        editKey('\x1b[3~');
      }
      return;
    case '\x1b[D':
    case '\x1bOD':
      if (e.pos > 0) setText(e.text, e.pos - 1);
      return;
    case '\x1b[C':
    case '\x1bOC':
      if (e.pos < length) setText(e.text, e.pos + 1);
      return;
    case '\x1b[H':
    case '\x1bOH':
    case '\x1b[1~':
    case '\x01':
      setText(e.text, 0);
      return;
    case '\x1b[F':
    case '\x1bOF':
    case '\x1b[4~':
    case '\x05':
      setText(e.text, length);
      return;
    case '\x1b[A':
    case '\x1bOA':
    case '\x1b[B':
    case '\x1bOB': {
      if (page.waiting.kind !== KIND_COMMAND) return;
      const lines = historyLines();
      const up = token.endsWith('A');
      if (e.history < 0) e.history = lines.length;
      if (e.history === lines.length) e.draft = e.text;
      const next = up ? e.history - 1 : e.history + 1;
      if (next < 0 || next > lines.length) return;
      e.history = next;
      setText(next === lines.length ? e.draft : lines[next]);
      return;
    }
    case '\t':
      if (page.waiting.kind === KIND_COMMAND || page.waiting.kind === KIND_FILE_NAME) {
        complete(page.waiting.kind === KIND_FILE_NAME);
      }
      return;
    default:
      // Control characters are not typed: echoed, C1 ones (U+0080-U+009F) would be obeyed by
      // the terminal widget, and a shared link is anybody's text.
      if (token.startsWith('\x1b') || token < ' ' || /^[\x7f-\x9f]$/.test(token)) return;
      insert(token);
  }
}

// Called once the output before a read has been drawn, so the cursor's column is known.
function startEditing(fresh) {
  term.write('', () => {
    const e = page.edit;
    e.startCol = term.buffer.active.cursorX;
    if (fresh) {
      e.text = '';
      e.pos = 0;
      e.history = -1;
      e.draft = '';
    } else {
      e.startCol = term.buffer.active.cursorX;
      e.shown = 0;
      redraw();
    }
    e.shown = e.pos;
    if (page.waiting) page.waiting.ready = true;
    offerFiles();
    takeQueue();
  });
}

term.onData((data) => {
  if (page.ended) return;
  if (data.includes('\x03')) {
    interrupt();
    return;
  }
  page.queue += data;
  if (page.waiting && page.waiting.ready) takeQueue();
});

// --- The panel -------------------------------------------------------------------------------

const shown = {s: [], m: []};

function stackValues(which) {
  const a = page.addresses;
  const words = new Int32Array(page.memory);
  const values = new BigInt64Array(page.memory);
  if (which === 's') {
    const depth = Atomics.load(words, a.sDepth >> 2);
    const top = [];
    for (let i = depth; i >= 1 && top.length < PANEL_VALUES; --i) {
      top.push(values[(a.sStack >> 3) + i]);
    }
    return {depth, top};
  }
  const depth = Atomics.load(words, a.mDepth >> 2);
  const top = [];
  for (let i = depth - 1; i >= 0 && top.length < PANEL_VALUES; --i) {
    top.push(values[(a.mStack >> 3) + i]);
  }
  return {depth, top};
}

function showStack(which) {
  const {depth, top} = stackValues(which);
  $(`${which}-depth`).textContent = `(${depth})`;
  const list = $(`${which}-stack`);
  const before = shown[which];
  const key = top.map(String);
  // Unchanged since the last refresh: nothing to draw.
  if (key.length === before.length && key.every((v, i) => v === before[i]) &&
      list.dataset.depth === String(depth)) {
    return;
  }
  // A value is new when the slot at its depth held another value before.
  const previousDepth = Number(list.dataset.depth || 0);
  list.textContent = '';
  key.forEach((value, i) => {
    const item = document.createElement('li');
    item.textContent = value;
    const old = before[i - (depth - previousDepth)];
    if (old !== value) item.classList.add('changed');
    list.append(item);
  });
  shown[which] = key;
  list.dataset.depth = String(depth);
}

function showCount(count, ms) {
  $('count').textContent = String(count);
  if (ms !== undefined) $('elapsed').textContent = `${ms.toFixed(ms < 10 ? 2 : 0)} ms`;
}

function refreshPanel() {
  // panelOff: the benchmark's run without the panel, to show that the panel costs the run
  // nothing.
  if (!page.memory || page.panelOff) return;
  showStack('s');
  showStack('m');
  if (page.running) {
    const count = new BigInt64Array(page.memory)[page.addresses.count >> 3];
    showCount(count, performance.now() - page.lineStart);
  }
}
setInterval(refreshPanel, PANEL_MS);

function showPhrases(phrases) {
  const before = new Map(page.phrases.map((p) => [p[0], p[1] + '\t' + p[2]]));
  page.phrases = phrases;
  const body = $('phrases').tBodies[0];
  body.textContent = '';
  for (const [name, text, comment] of phrases) {
    const row = body.insertRow();
    for (const field of [name, text, comment]) {
      const cell = row.insertCell();
      cell.textContent = field;
      cell.title = field;
    }
    if (before.size > 0 && before.get(name) !== text + '\t' + comment) row.classList.add('changed');
  }
}

// --- The worker ------------------------------------------------------------------------------

function output(bytes) {
  const text = page.decoder.decode(bytes, {stream: true});
  page.transcript += text;
  const lastLine = text.lastIndexOf('\n');
  page.row = lastLine >= 0 ? text.slice(lastLine + 1) : page.row + text;
  term.write(text);
}

function onMessage(event) {
  const m = event.data;
  switch (m.type) {
    case 'ready':
      page.memory = m.memory;
      page.addresses = m.addresses;
      status('');
      break;
    case 'output':
      output(m.bytes);
      break;
    case 'title':
      document.title = new TextDecoder().decode(m.bytes);
      break;
    case 'read':
      if (m.what === READ_MORE) {
        answer(0, page.more);
        break;
      }
      // At the prompt nothing runs, even when the line just given was refused unrun.
      if (m.kind === KIND_COMMAND && page.running) {
        page.running = false;
        $('stop').disabled = true;
      }
      // The same prompt again, after an interrupt or a refused line: the engine does not draw
      // it a second time.
      if (page.redrawPrompt || m.what === READ_AGAIN) {
        page.redrawPrompt = false;
        term.write(page.promptRow);
      } else {
        page.promptRow = page.row;
      }
      // A link is anybody's text: its lines never name the file S writes (nor L or P read),
      // so that a link cannot overwrite a library kept in the browser.
      if (page.queueFromLink && m.kind === KIND_FILE_NAME && page.queue !== '') {
        page.queue = '';
        notice('Le lien s\'arrete a cette question de fichier : la reponse est a taper.');
      }
      page.waiting = {kind: m.kind, ready: false};
      startEditing(true);
      break;
    case 'warm-up':
      page.warmUpMs = m.ms;
      break;
    case 'key':
      page.waiting = {key: true, ready: true};
      term.write('', takeQueue);
      break;
    case 'line':
      page.lines.push({count: m.info.count, ms: m.info.ms});
      page.running = false;
      $('stop').disabled = true;
      page.unsaved = m.info.unsaved;
      showPhrases(m.info.phrases);
      showCount(m.info.count, m.info.ms);
      refreshPanel();
      break;
    case 'file':
      storeFile(m.name, m.data);
      break;
    case 'unlink':
      storeFile(m.name, null);
      break;
    case 'exit':
      end('Fin de la session ZABO++.');
      break;
    case 'crash':
      end(`Le moteur s'est arrete : ${m.what}`);
      break;
  }
}

function end(text) {
  page.ended = true;
  page.running = false;
  $('stop').disabled = true;
  $('ended-text').textContent = text;
  $('ended').hidden = false;
  if (page.worker) page.worker.terminate();
  page.worker = null;
}

function sizeToWindow() {
  fit.fit();
  if (page.io) {
    Atomics.store(page.io, IO_ROWS, term.rows);
    Atomics.store(page.io, IO_COLS, term.cols);
  }
}
window.addEventListener('resize', sizeToWindow);

// Closing or reloading the page would lose typed phrases not saved: the browser asks first, as
// Ctrl-D warns at the prompt.
window.addEventListener('beforeunload', (event) => {
  if (page.ended || !page.unsaved) return;
  event.preventDefault();
  event.returnValue = '';
});

// Lines given in the address (#run=...) run after the banner, as if pasted.
function linesFromAddress() {
  const match = location.hash.match(/^#run=(.*)$/s);
  if (!match) return '';
  try {
    return decodeURIComponent(match[1]).replace(/\r?\n/g, '\r') + '\r';
  } catch (e) {
    notice('Le lien ne contient pas de ligne lisible.');
    return '';
  }
}

function start() {
  $('ended').hidden = true;
  page.ended = false;
  page.waiting = null;
  page.memory = null;
  page.redrawPrompt = false;
  page.row = '';
  page.decoder = new TextDecoder();
  term.reset();
  const shared = new SharedArrayBuffer(TEXT_OFFSET + TEXT_CAPACITY);
  page.io = new Int32Array(shared);
  page.ioBytes = new Uint8Array(shared);
  sizeToWindow();
  page.worker = new Worker('worker.js');
  page.worker.onmessage = onMessage;
  page.worker.onerror = (event) => end(`Le moteur n'a pu demarrer : ${event.message}`);
  const files = [...page.files].filter(([, data]) => data !== null);
  page.worker.postMessage({type: 'start', io: shared, files});
  status('Demarrage...');
}

$('restart').addEventListener('click', () => {
  page.queue = '';
  start();
  term.focus();
});
$('stop').addEventListener('click', () => {
  interrupt();
  term.focus();
});
$('share').addEventListener('click', async () => {
  const line = page.edit.text || historyLines().slice(-1)[0] || '';
  const url = `${location.origin}${location.pathname}#run=${encodeURIComponent(line)}`;
  page.sharedLink = url;
  try {
    await navigator.clipboard.writeText(url);
    status('Lien copie.');
  } catch (e) {
    status(url);
  }
  window.history.replaceState(null, '', url);
  term.focus();
});

async function main() {
  if (!window.crossOriginIsolated || typeof SharedArrayBuffer === 'undefined') {
    notice('Cette page doit etre isolee (cross-origin isolated) : le serveur doit envoyer ' +
           'Cross-Origin-Opener-Policy: same-origin et Cross-Origin-Embedder-Policy: ' +
           'require-corp. Sans memoire partagee, le moteur ne peut ni lire vos lignes ni etre ' +
           'arrete ; la session ne demarre pas. (make serve envoie ces en-tetes.)');
    term.write('ZABO++ ne peut demarrer ici : voir le message ci-dessus.\r\n');
    return;
  }
  page.db = await openStorage();
  if (page.db) {
    page.files = await storedFiles(page.db);
    showFiles();
  } else {
    notice('Le stockage du navigateur est refuse (fenetre privee ?) : les fichiers enregistres ' +
           'ne dureront que le temps de la page.');
  }
  page.queue = linesFromAddress();
  page.queueFromLink = page.queue !== '';
  start();
  term.focus();
}

main();
