#include "frontend/main_loop.h"

#include <cstring>

#include "io/colour.h"
#include "io/input.h"
#include "io/interrupt.h"
#include "io/print.h"
#include "library/parser.h"
#include "machine/machine.h"
#include "machine/stack_display.h"
#include "machine/stepper.h"
#include "platform/platform.h"

namespace zabo {

namespace {

constexpr const char* kTitle = ZABO_PRODUCT " - Ctrl-C arrete la machine";
constexpr const char* kPrompt = ":- ";
// Runs that take longer than this many seconds report their time.
constexpr int64_t kSlowRunSeconds = 12;

}  // namespace

int main_loop(Context& ctx, int64_t guard_limit) {
  Machine& m = ctx.machine;
  ctx.platform.set_title(kTitle);
  set_colour(ctx, kColourGreen);
  print(ctx, kBanner);
  set_colour(ctx, kColourYellow);

  for (;;) {
    m.stop_flag = 0;
    // The handlers are armed again every cycle; a failure here shows at the next interrupt.
    ctx.platform.install_interrupt_handler(kSigBreak);
    ctx.platform.install_interrupt_handler(kSigInt);
    m.instruction_count = 0;

    if (m.trace_flag) set_colour(ctx, kColourGreen);
    print(ctx, kPrompt);
    set_colour(ctx, 0);

    char* line = m.program_buffer.data();
    line[0] = 0;
    int read = console_read_line(ctx, line, kLineLimit);
    int64_t line_start_time = ctx.platform.wall_seconds();
    if (read == kEndOfInput || read <= 0) return 0;

    // Text before the first section mark is only read for definitions; the run starts at it.
    Position cursor = machine_start_line(m);
    const bool has_mark = *cursor == kSectionMark;

    if (!parens_balanced(ctx, line)) continue;
    if (parse_definitions(ctx, line) > 0 && !has_mark) continue;

    m.print_count = 0;
    if (*cursor != 0) {
      RunEnd end = machine_run(ctx, cursor, guard_limit);
      if (end == RunEnd::kQuit) return 0;
      // The interrupt message comes after what the run printed, as it would have appeared had
      // it been printed from the handler; a run that ended for another reason still shows it.
      report_interrupts(ctx);
      if (end == RunEnd::kEndlessLoop) {
        print_format(ctx, "Boucle sans fin...%lld\n", static_cast<long long>(m.instruction_count));
      }
    }

    if (m.print_count != 0) print(ctx, "\n");
    if (m.trace_flag) show_stacks(ctx);
    int64_t elapsed = ctx.platform.wall_seconds() - line_start_time;
    if (elapsed > kSlowRunSeconds) {
      print_format(ctx, "-- Temps : %d sec.\n", static_cast<int>(elapsed));
    }
  }
}

}  // namespace zabo
