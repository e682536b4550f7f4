// Standard input as a script of bytes, read the way the console reads it: a line up to its line
// feed or the limit, or one key; for the test and fuzzing stand-ins of the platform.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.h"

namespace zabo::testing {

inline int scripted_read_line(std::string_view input, std::size_t& pos, char* buffer, int limit) {
  if (pos >= input.size()) return kEndOfInput;
  int n = 0;
  while (n < limit - 1 && pos < input.size()) {
    char c = input[pos++];
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return n;
}

inline int scripted_read_key(std::string_view input, std::size_t& pos) {
  if (pos >= input.size()) return kEndOfInput;
  return static_cast<unsigned char>(input[pos++]);
}

}  // namespace zabo::testing
