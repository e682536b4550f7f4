#include "frontend/cycle.h"

#include "io/interrupt.h"
#include "io/print.h"
#include "library/parser.h"
#include "machine/machine.h"
#include "machine/stack_display.h"
#include "machine/stepper.h"
#include "platform/platform.h"

namespace zabo {

namespace {

// Runs that take longer than this many seconds report their time.
constexpr int64_t kSlowRunSeconds = 12;

}  // namespace

void cycle_begin(Context& ctx) {
  Machine& m = ctx.machine;
  m.stop_flag = 0;
  // The handlers are armed again every cycle; a failure here shows at the next interrupt.
  ctx.platform.install_interrupt_handler(kSigBreak);
  ctx.platform.install_interrupt_handler(kSigInt);
  m.instruction_count = 0;
}

LineEnd cycle_run_line(Context& ctx, int64_t line_start_time, int64_t guard_limit, bool typed) {
  Machine& m = ctx.machine;
  const char* line = m.program_buffer.data();
  // Text before the first section mark is only read for definitions; the run starts at it.
  Position cursor = machine_start_line(m);
  const bool has_mark = *cursor == kSectionMark;

  if (!parens_balanced(ctx, line)) return LineEnd::kNext;
  if (parse_definitions(ctx, line, typed) > 0 && !has_mark) return LineEnd::kNext;

  m.print_count = 0;
  if (*cursor != 0) {
    RunEnd end = machine_run(ctx, cursor, guard_limit);
    if (end == RunEnd::kQuit) return LineEnd::kQuit;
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
  return LineEnd::kNext;
}

}  // namespace zabo
