/*
 * Sends plain and printf-formatted text to the platform's byte output; a formatted message longer
 * than 1023 bytes is cut, and a formatting error writes nothing.
 */
#include "io/print.h"

#include <cstdarg>
#include <cstdio>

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
  if (n >= static_cast<int>(sizeof buffer)) n = sizeof buffer - 1;
  ctx.platform.write(std::string_view(buffer, n));
}

}  // namespace zabo
