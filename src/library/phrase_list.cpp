/*
 * Prints each phrase of the table on its own line: its number counted from 1, its name padded or
 * cut to 20 characters, then its body in green.
 */
#include "library/phrase_list.h"

#include "io/colour.h"
#include "io/print.h"
#include "machine/phrase_table.h"

namespace zabo {

void phrase_list(Context& ctx) {
  const PhraseTable& t = ctx.phrases;
  for (int32_t i = 0; i < t.phrase_count; ++i) {
    const Phrase& p = t.phrases[i];
    print_format(ctx, "[%d] %20.20s\t", i + 1, p.name);
    set_colour(ctx, kColourGreen);
    print(ctx, "\t");
    print(ctx, p.body);
    print(ctx, "\n");
    // Colour 0 is set again after each body, so the next line's number and name are not printed in
    // green.
    set_colour(ctx, 0);
  }
  print(ctx, "\n");
}

}  // namespace zabo
