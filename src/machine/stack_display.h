// How values and the two stacks are shown: by `!`, by `?` and by the trace after each line.
#pragma once

#include <cstdint>
#include <string>

#include "io/context.h"

namespace zabo {

// A value as a signed decimal number and one blank, or a char value as its byte alone.
void print_value(Context& ctx, int64_t value);
// Both stacks on one line, M first when it holds anything.
void show_stacks(Context& ctx);

struct Machine;
// The depth and the top values of both stacks, most recent first, in at most width bytes of
// the machine's code page ("S 3: 7 5 2 | M 1: 9"); the values that do not fit give way to "..".
std::string stack_summary(const Machine& m, std::size_t width);

}  // namespace zabo
