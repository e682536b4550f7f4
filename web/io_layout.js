// The buffer the page shares with the engine's worker for each read: its words (Int32 indices),
// the states a read goes through, and the text area. Loaded by both page.js and worker.js.
'use strict';

const IO_STATE = 0;
const IO_ANSWER = 1;
const IO_KIND = 2;
const IO_ROWS = 3;
const IO_COLS = 4;
const STATE_IDLE = 0;
const STATE_LINE = 1;
const STATE_KEY = 2;
const STATE_ANSWERED = 3;
const TEXT_OFFSET = 64;
const TEXT_CAPACITY = 8192;
