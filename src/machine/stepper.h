// The instruction stepper: runs a text in place, byte by byte, from a cursor.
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
// limit; the same as calling machine_step in a loop with those tests, only faster.
RunEnd machine_run(Context& ctx, Position& cursor, int64_t limit);
// machine_run without its shortcuts: names and skipped loops are scanned afresh every time and
// every byte is dispatched on its own. machine_run must leave the machine exactly as this does;
// tests and fuzzing compare the two.
RunEnd machine_run_reference(Context& ctx, Position& cursor, int64_t limit);

// Pushes v on S by the push rule (overflow message, stop_flag, S emptied).
void push_value(Context& ctx, Value v);

}  // namespace zabo
