/*
 * Prints the two console listings: both stacks on one cyan line, and every phrase of the table
 * with its number, name and green body.
 */
#include "console/display.h"

#include "console/colour.h"
#include "console/output.h"
#include "library/phrase_table.h"
#include "machine/machine.h"

namespace zabo {

void show_stacks(Context& ctx) {
  Machine& m = ctx.machine;
  set_colour(ctx, kColourCyan);
  if (m.m_depth != 0) {
    print(ctx, "M = {");
    for (int32_t i = 0; i < m.m_depth; ++i) print_value(ctx, m.m_stack[i]);
    print(ctx, "} ");
  }
  print(ctx, "S = {");
  // S is read from slot 1 up to s_depth inclusive, while M runs from slot 0 to below m_depth.
  for (int32_t i = 1; i <= m.s_depth; ++i) print_value(ctx, m.s_stack[i]);
  print(ctx, "} \n");
  set_colour(ctx, 0);
}

void phrase_list(Context& ctx) {
  const PhraseTable& t = ctx.phrases;
  for (int32_t i = 0; i < t.phrase_count; ++i) {
    const Phrase& p = t.phrases[i];
    print_format(ctx, "[%d] %20.20s\t", i + 1, p.name);
    set_colour(ctx, kColourGreen);
    print(ctx, "\t");
    print(ctx, p.body);
    print(ctx, "\n");
    set_colour(ctx, 0);
  }
  print(ctx, "\n");
}

}  // namespace zabo
