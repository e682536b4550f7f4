// The engine's Web Worker: loads zabo.js and runs the session in it. The engine's synchronous
// reads wait here on memory shared with the page (Atomics.wait), so the engine is the console's,
// unchanged; everything it shows goes to the page as messages.
'use strict';

// The layout of the buffer the page shares for each read.
importScripts('io_layout.js');

// Where the page's own files live; each is kept in the browser's storage by the page.
const HOME = '/home/web_user';

// The most the engine spends at its first prompt getting the browser to compile its runner
// with the optimising compiler (zabo_warm_up in src/web/main.cpp).
const WARM_UP_BUDGET_MS = 250;
let warmedUp = false;

let io = null;
let ioBytes = null;
// The files as the page last heard of them: name -> "mtime size".
const known = new Map();

function fileStamp(stat) {
  return `${stat.mtime.getTime()} ${stat.size}`;
}

// Tells the page of every file of the home folder that changed or went since it last heard.
function syncFiles() {
  const seen = new Set();
  for (const name of FS.readdir(HOME)) {
    if (name === '.' || name === '..') continue;
    const path = `${HOME}/${name}`;
    let stat;
    try {
      stat = FS.stat(path);
    } catch (e) {
      continue;
    }
    if (!FS.isFile(stat.mode)) continue;
    seen.add(name);
    const stamp = fileStamp(stat);
    if (known.get(name) === stamp) continue;
    known.set(name, stamp);
    postMessage({type: 'file', name, data: FS.readFile(path)});
  }
  for (const name of [...known.keys()]) {
    if (!seen.has(name)) {
      known.delete(name);
      postMessage({type: 'unlink', name});
    }
  }
}

// Waits until the page answers the request just made; returns its answer word.
function waitForPage(state) {
  Atomics.wait(io, IO_STATE, state);
  const answer = Atomics.load(io, IO_ANSWER);
  Atomics.store(io, IO_STATE, STATE_IDLE);
  return answer;
}

globalThis.zaboHost = {
  output(bytes, length) {
    postMessage({type: 'output', bytes: HEAPU8.slice(bytes, bytes + length)});
  },
  title(bytes, length) {
    postMessage({type: 'title', bytes: HEAPU8.slice(bytes, bytes + length)});
  },
  lineDone(json, length) {
    const info = JSON.parse(new TextDecoder().decode(HEAPU8.slice(json, json + length)));
    postMessage({type: 'line', info});
  },
  // what: 0 a new line, 1 the same prompt again (the line was refused), 2 the rest of a line
  // longer than the text area.
  readLine(buffer, capacity, kind, what) {
    if (what !== 2) syncFiles();
    Atomics.store(io, IO_KIND, kind);
    Atomics.store(io, IO_STATE, STATE_LINE);
    postMessage({type: 'read', kind, what});
    // At the first prompt, while the user reads it: the line typed waits here meanwhile.
    if (!warmedUp) {
      warmedUp = true;
      postMessage({type: 'warm-up', ms: Module._zabo_warm_up(WARM_UP_BUDGET_MS)});
    }
    const answer = waitForPage(STATE_LINE);
    if (answer <= 0) return answer;
    const n = Math.min(answer, capacity);
    HEAPU8.set(ioBytes.subarray(TEXT_OFFSET, TEXT_OFFSET + n), buffer);
    return n;
  },
  readKey() {
    Atomics.store(io, IO_STATE, STATE_KEY);
    postMessage({type: 'key'});
    return waitForPage(STATE_KEY);
  },
  windowSize(rows, columns) {
    const r = Atomics.load(io, IO_ROWS);
    const c = Atomics.load(io, IO_COLS);
    if (r <= 0 || c <= 0) return 0;
    HEAP32[rows >> 2] = r;
    HEAP32[columns >> 2] = c;
    return 1;
  },
  exit(status) {
    syncFiles();
    postMessage({type: 'exit', status});
  },
};

onmessage = (event) => {
  const message = event.data;
  if (message.type !== 'start') return;
  io = new Int32Array(message.io);
  ioBytes = new Uint8Array(message.io);
  self.Module = {
    preRun: [() => {
      // The files kept from earlier sessions, back where they were saved.
      for (const [name, data] of message.files) {
        FS.writeFile(`${HOME}/${name}`, data);
        known.set(name, fileStamp(FS.stat(`${HOME}/${name}`)));
      }
    }],
    onRuntimeInitialized() {
      const address = (which) => Module._zabo_address(which);
      postMessage({
        type: 'ready',
        memory: Module.wasmMemory.buffer,
        addresses: {
          sStack: address(0), sDepth: address(1), mStack: address(2), mDepth: address(3),
          count: address(4), stop: address(5), pending: address(6), lastSignal: address(7),
          incoming: address(8), incomingCapacity: address(9),
        },
      });
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => postMessage({type: 'crash', what: String(what)}),
  };
  importScripts('zabo.js');
};
