#include "frontend/main_loop.h"

#include "frontend/cycle.h"
#include "io/colour.h"
#include "io/input.h"
#include "io/print.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "machine/stack_display.h"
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
  // Ctrl-D at a terminal with typed phrases not saved has been warned of; a second one leaves.
  bool warned = false;

  for (;;) {
    cycle_begin(ctx);

    if (m.trace_flag) set_colour(ctx, kColourGreen);
    print(ctx, kPrompt);
    set_colour(ctx, 0);

    const int status_width = ctx.platform.status_width();
    if (status_width > 0) {
      ctx.platform.set_status(stack_summary(m, static_cast<std::size_t>(status_width)));
    }
    char* line = m.program_buffer.data();
    line[0] = 0;
    int read = console_read_line(ctx, line, kLineLimit, LineKind::kCommand);
    int64_t line_start_time = ctx.platform.wall_seconds();
    if (read == kEndOfInput || read <= 0) {
      const int32_t unsaved = phrase_unsaved_count(ctx.phrases);
      if (warned || unsaved == 0 || !ctx.platform.at_terminal()) return 0;
      warned = true;
      if (unsaved == 1) {
        print(ctx,
              "1 phrase tapee n'est pas enregistree (S l'enregistre) ; "
              "Ctrl-D encore pour quitter\n");
      } else {
        print_format(ctx,
                     "%d phrases tapees ne sont pas enregistrees (S les enregistre) ; "
                     "Ctrl-D encore pour quitter\n",
                     unsaved);
      }
      continue;
    }
    warned = false;
    // An interrupt that came while the prompt waited has done its work: the typed text was
    // dropped. It does not stop the line typed after it.
    m.stop_flag = 0;

    const LineEnd end = cycle_run_line(ctx, line_start_time, guard_limit, true);
    ctx.platform.line_done();
    if (end == LineEnd::kQuit) return 0;
  }
}

}  // namespace zabo
