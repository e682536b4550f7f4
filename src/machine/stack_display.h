// How values and the two stacks are shown: by `!`, by `?` and by the trace after each line.
#pragma once

#include <cstdint>

#include "io/context.h"

namespace zabo {

// A value as a signed decimal number and one blank, or a char value as its byte alone.
void print_value(Context& ctx, int64_t value);
// Both stacks on one line, M first when it holds anything.
void show_stacks(Context& ctx);

}  // namespace zabo
