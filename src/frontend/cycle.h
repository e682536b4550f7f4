// One cycle of the read-run loop, shared by the session at the prompt and by scripts: what
// happens before a line is read, and everything done with the line once it is in the program
// buffer.
#pragma once

#include <cstdint>

#include "io/context.h"

namespace zabo {

enum class LineEnd { kNext, kQuit };

// Clears the stop flag and the instruction count and arms the interrupt handlers again.
void cycle_begin(Context& ctx);
// Takes the definitions out of the line in the program buffer and runs it from its first
// section mark: the parenthesis check, the endless-loop guard, the interrupt messages, the
// closing line end, the trace display and the report of a slow run. line_start_time is the
// wall clock taken when the line was read. typed: the line was typed at the prompt, so the
// phrases it defines count as not saved.
LineEnd cycle_run_line(Context& ctx, int64_t line_start_time, int64_t guard_limit,
                       bool typed = false);

}  // namespace zabo
