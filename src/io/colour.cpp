/*
 * Tracks the colour showing so that each change reaches the platform once, and prints texts whose
 * quoted parts take another colour.
 */
#include "io/colour.h"

#include "platform/platform.h"

namespace zabo {

int32_t set_colour(Context& ctx, int32_t colour) {
  ColourState& c = ctx.colours;
  // Compared before 0 is replaced, so that 0 re-applies the default even when it shows already.
  if (colour == c.current_colour) return colour;
  if (colour == 0) colour = c.default_colour;
  // The normal mask keeps the low four bits; print_coloured widens it only while it switches.
  int32_t applied = c.colour_mask & colour;
  ctx.platform.apply_attribute(applied);
  c.current_colour = applied;
  return applied;
}

void print_coloured(Context& ctx, std::string_view text, int32_t quote_colour) {
  if (text.find('\'') == std::string_view::npos) {
    ctx.platform.write(text);
    return;
  }
  ColourState& c = ctx.colours;
  // Taken before the loop, so that each closing quote and the end return to the colour showing
  // before the text.
  const int32_t outer = c.current_colour;
  bool inside = false;
  c.colour_mask = kQuotedMask;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\'') continue;
    if (i > start) ctx.platform.write(text.substr(start, i - start));
    start = i + 1;
    inside = !inside;
    set_colour(ctx, inside ? quote_colour : outer);
  }
  if (start < text.size()) ctx.platform.write(text.substr(start));
  c.colour_mask = kNormalMask;
  set_colour(ctx, outer);
}

}  // namespace zabo
