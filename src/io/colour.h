// The console colours: every coloured passage of the system goes through set_colour or
// print_coloured, and 0 always stands for the user's default colour.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/context.h"

namespace zabo {

inline constexpr int32_t kColourGreen = 10;
inline constexpr int32_t kColourCyan = 11;
inline constexpr int32_t kColourRed = 12;
inline constexpr int32_t kColourYellow = 14;
inline constexpr int32_t kNormalMask = 15;
inline constexpr int32_t kQuotedMask = 65535;

struct ColourState {
  int32_t default_colour = kColourYellow;
  int32_t current_colour = kColourYellow;
  int32_t colour_mask = kNormalMask;
};

// Applies a colour (0: the default) unless it is the one showing; returns the colour now showing.
int32_t set_colour(Context& ctx, int32_t colour);
// Prints a text with each part between single quotes in quote_colour; the quotes are not shown.
void print_coloured(Context& ctx, std::string_view text, int32_t quote_colour);

}  // namespace zabo
