// Printing helpers over the platform's byte output.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/context.h"

namespace zabo {

void print(Context& ctx, std::string_view text);
// printf into a bounded buffer; for the system's messages, whose arguments are short.
void print_format(Context& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A value as a signed decimal number and one blank, or a char value as its byte alone.
void print_value(Context& ctx, int64_t value);

// Reads a line through the platform, reporting any interrupt that arrives while it waits and
// going on waiting. Returns the bytes stored or kEndOfInput.
int console_read_line(Context& ctx, char* buffer, int limit);
// One key, with the same handling of interrupts; kEndOfInput at the end of input.
int console_read_key(Context& ctx);

}  // namespace zabo
