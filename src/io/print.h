// Printing over the platform's byte output, in the machine's own bytes.
#pragma once

#include <string_view>

#include "io/context.h"

namespace zabo {

void print(Context& ctx, std::string_view text);
// printf into a bounded buffer; for the system's messages, whose arguments are short.
void print_format(Context& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zabo
