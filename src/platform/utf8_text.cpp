#include "platform/utf8_text.h"

#include "platform/utf8.h"

namespace zabo {

bool text_is_utf8(const char* text, std::size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  bool multi_byte = false;
  for (std::size_t i = 0; i < length;) {
    unsigned char byte;
    int used = utf8_to_cp850(p + i, length - i, true, byte);
    // A byte from 0x80 up that stands alone is not UTF-8.
    if (p[i] >= 0x80 && used < 2) return false;
    multi_byte = multi_byte || used > 1;
    i += static_cast<std::size_t>(used);
  }
  return multi_byte;
}

std::size_t utf8_to_cp850_in_place(char* text, std::size_t length) {
  auto* p = reinterpret_cast<unsigned char*>(text);
  std::size_t out = 0;
  for (std::size_t i = 0; i < length;) {
    unsigned char byte;
    i += static_cast<std::size_t>(utf8_to_cp850(p + i, length - i, true, byte));
    p[out++] = byte;
  }
  return out;
}

}  // namespace zabo
