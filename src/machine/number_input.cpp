#include "machine/number_input.h"

#include <cstdlib>

#include "io/colour.h"
#include "io/input.h"
#include "io/print.h"
#include "machine/machine.h"
#include "machine/stepper.h"
#include "platform/platform.h"

namespace zabo {

inline constexpr int kInputLimit = 127;  // 126 characters and the NUL

void instruction_input(Context& ctx) {
  set_colour(ctx, kColourGreen);
  print(ctx, "I: ");
  char line[kInputLimit];
  int n = console_read_line(ctx, line, kInputLimit);
  set_colour(ctx, 0);
  // Left at a terminal: nothing is pushed, and the machine stops as for an interrupt.
  if (n == kCancelled) return;
  if (n == kEndOfInput) {
    // Nothing more will come: end the line, so that a loop around I cannot spin, and let the
    // prompt find the end of the input.
    push_value(ctx, 0);
    ctx.machine.stop_flag.store(1, std::memory_order_relaxed);
    return;
  }
  // strtoll skips white space, takes a sign and saturates at both ends of the range.
  push_value(ctx, std::strtoll(line, nullptr, 10));
}

}  // namespace zabo
