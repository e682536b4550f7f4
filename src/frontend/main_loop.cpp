#include "frontend/main_loop.h"

#include "frontend/cycle.h"
#include "io/colour.h"
#include "io/input.h"
#include "io/print.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace zabo {

namespace {

constexpr const char* kTitle = ZABO_PRODUCT " - Ctrl-C arrete la machine";
constexpr const char* kPrompt = ":- ";

}  // namespace

int main_loop(Context& ctx, int64_t guard_limit, bool show_banner) {
  Machine& m = ctx.machine;
  ctx.platform.set_title(kTitle);
  if (show_banner) {
    set_colour(ctx, kColourGreen);
    print(ctx, kBanner);
  }
  set_colour(ctx, kColourYellow);

  for (;;) {
    cycle_begin(ctx);

    if (m.trace_flag) set_colour(ctx, kColourGreen);
    print(ctx, kPrompt);
    set_colour(ctx, 0);

    char* line = m.program_buffer.data();
    line[0] = 0;
    int read = console_read_line(ctx, line, kLineLimit, LineKind::kCommand);
    int64_t line_start_time = ctx.platform.wall_seconds();
    if (read == kEndOfInput || read <= 0) return 0;

    if (cycle_run_line(ctx, line_start_time, guard_limit) == LineEnd::kQuit) return 0;
  }
}

}  // namespace zabo
