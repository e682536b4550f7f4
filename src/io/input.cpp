#include "io/input.h"

#include "io/interrupt.h"
#include "platform/platform.h"

namespace zabo {

int console_read_line(Context& ctx, char* buffer, int limit, LineKind kind) {
  for (;;) {
    int n = ctx.platform.read_edited_line(buffer, limit, kind);
    if (n != kInterrupted) return n;
    report_interrupts(ctx);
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
