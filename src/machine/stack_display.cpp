#include "machine/stack_display.h"

#include <charconv>
#include <string_view>

#include "io/colour.h"
#include "io/print.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace zabo {

void print_value(Context& ctx, int64_t value) {
  if (is_char_value(value)) {
    char c = static_cast<char>(value & 0xFF);
    ctx.platform.write(std::string_view(&c, 1));
    return;
  }
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *end++ = ' ';
  ctx.platform.write(std::string_view(buffer, end - buffer));
}

void show_stacks(Context& ctx) {
  Machine& m = ctx.machine;
  set_colour(ctx, kColourCyan);
  if (m.m_depth != 0) {
    print(ctx, "M = {");
    for (int32_t i = 0; i < m.m_depth; ++i) print_value(ctx, m.m_stack[i]);
    print(ctx, "} ");
  }
  print(ctx, "S = {");
  for (int32_t i = 1; i <= m.s_depth; ++i) print_value(ctx, m.s_stack[i]);
  print(ctx, "} \n");
  set_colour(ctx, 0);
}

}  // namespace zabo
