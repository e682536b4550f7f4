// Line and key input through the platform, with the interrupts that arrive while it waits.
#pragma once

#include "io/context.h"
#include "platform/platform.h"

namespace zabo {

// Reads a line through the platform, reporting any interrupt that arrives while it waits and
// going on waiting. Returns the bytes stored or kEndOfInput; at a terminal a question (any kind
// but kCommand) that Ctrl-C or Ctrl-D leaves gives kCancelled, after the interrupt's message,
// with the machine stopped as by an interrupt. The kind tells a terminal's line
// editor what the line is for (history, completion).
int console_read_line(Context& ctx, char* buffer, int limit, LineKind kind = LineKind::kPlain);
// One key, with the same handling of interrupts; kEndOfInput at the end of input.
int console_read_key(Context& ctx);
// With ctx.settings.interrupt_ends_reads, an interrupt during a read ends it as the end of input
// would, after its message: a script that waits for an answer stops at Ctrl-C instead of waiting
// on.

}  // namespace zabo
