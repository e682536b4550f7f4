#include "io/input.h"

#include "io/interrupt.h"
#include "platform/platform.h"

namespace zabo {

int console_read_line(Context& ctx, char* buffer, int limit, LineKind kind) {
  // At a terminal a question can be left; the prompt itself is only drawn again.
  const bool can_cancel = kind != LineKind::kCommand && ctx.platform.at_terminal();
  for (;;) {
    int n = ctx.platform.read_edited_line(buffer, limit, kind);
    if (n == kCancelled) {
      // Ctrl-D: the same as Ctrl-C there, the line stops after the step with its message.
      on_interrupt(kSigInt);
      report_interrupts(ctx);
      return kCancelled;
    }
    if (n != kInterrupted) return n;
    report_interrupts(ctx);
    if (can_cancel) return kCancelled;
    if (ctx.settings.interrupt_ends_reads) return kEndOfInput;
  }
}

int console_read_key(Context& ctx) {
  for (;;) {
    int key = ctx.platform.read_key();
    if (key != kInterrupted) return key;
    report_interrupts(ctx);
    if (ctx.settings.interrupt_ends_reads) return kEndOfInput;
  }
}

}  // namespace zabo
