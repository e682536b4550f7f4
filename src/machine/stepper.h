// The instruction stepper: runs a text in place, byte by byte, from a cursor; and the decoded
// runner, which runs the same texts faster from their decoded form and leaves the machine as
// the stepper would.
#pragma once

#include <cstdint>

#include "io/context.h"
#include "machine/machine.h"

namespace zabo {

enum class StepResult { kDone, kQuit };

// Runs one step from the cursor and leaves the cursor where the next step begins.
StepResult machine_step(Context& ctx, Position& cursor);

enum class RunEnd { kEndOfText, kStopped, kEndlessLoop, kQuit };

// Steps until the cursor stands on a NUL, stop_flag is set, or instruction_count exceeds
// limit; the same as calling machine_step in a loop with those tests, only faster. It runs the
// decoded form of the texts (decoded_run.cpp). Where it stops before the end, the cursor may
// stand after blanks that a step-by-step run would leave before it; the next step is the same.
// A stop_flag set before the run stops it after its first step; one set while it runs (by an
// interrupt) is seen at the next return, loop pass or instruction that calls out, as if the
// interrupt had come a moment later (doc/internals.md: the guard and stop_flag).
RunEnd machine_run(Context& ctx, Position& cursor, int64_t limit);
// The same run on the byte stepper, with its scan caches.
RunEnd machine_run_bytes(Context& ctx, Position& cursor, int64_t limit);
// machine_run_bytes without its shortcuts: names and skipped loops are scanned afresh every
// time and every byte is dispatched on its own. machine_run and machine_run_bytes must leave the
// machine exactly as this does; tests and fuzzing compare them.
RunEnd machine_run_reference(Context& ctx, Position& cursor, int64_t limit);

// Where the byte stepper takes a step up: at its start, or inside it, right after something
// that goes on scanning (a literal, a blank, a call) or after an instruction that lets the scan
// continue ('(' ')' '.'). They differ only at a NUL: it ends the run, counts as the end-of-text
// instruction, or ends the step uncounted.
enum class ScanMode { kStepStart, kScan, kContinue };
// Runs the rest of one step from the cursor on the byte stepper, entered as mode says, without
// moving the scan caches' generation; limit is the run's, for the fuzzing budget. kQuit after Q.
RunEnd machine_finish_step(Context& ctx, Position& cursor, ScanMode mode, int64_t limit);

// Pushes v on S by the push rule (overflow message, stop_flag, S emptied).
void push_value(Context& ctx, Value v);

}  // namespace zabo
