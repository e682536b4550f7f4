/*
 * Writes text, formatted messages and stack values to the platform's output, and reads lines and
 * keys through the platform, reporting any interrupts that come during the wait.
 */
#include "console/output.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>

#include "console/interrupt.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace zabo {

void print(Context& ctx, std::string_view text) {
  ctx.platform.write(text);
}

void print_format(Context& ctx, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length it would have written, so a longer message is cut to the 1023
  // bytes actually stored.
  if (n >= static_cast<int>(sizeof buffer)) n = sizeof buffer - 1;
  ctx.platform.write(std::string_view(buffer, n));
}

void print_value(Context& ctx, int64_t value) {
  if (is_char_value(value)) {
    char c = static_cast<char>(value & 0xFF);
    ctx.platform.write(std::string_view(&c, 1));
    return;
  }
  char buffer[24];
  // The last byte is held back so that the blank always fits; 23 bytes hold any int64 in decimal.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *end++ = ' ';
  ctx.platform.write(std::string_view(buffer, end - buffer));
}

int console_read_line(Context& ctx, char* buffer, int limit) {
  for (;;) {
    int n = ctx.platform.read_line(buffer, limit);
    if (n != kInterrupted) return n;
    report_interrupts(ctx);
  }
}

int console_read_key(Context& ctx) {
  for (;;) {
    int key = ctx.platform.read_key();
    if (key != kInterrupted) return key;
    report_interrupts(ctx);
  }
}

}  // namespace zabo
