/*
 * Applies the UTF-8 walk to whole texts: it decides whether a file is UTF-8, converts one to code
 * page 850 in place, finds a typed character the page lacks, and builds the messages about refused
 * and long lines.
 */
#include "platform/utf8_text.h"

#include <cstdio>

#include "platform/codepage.h"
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
    // Each output byte is written only after its input bytes are consumed, so the write index
    // stays at or behind the read index.
    i += static_cast<std::size_t>(utf8_to_cp850(p + i, length - i, true, byte));
    p[out++] = byte;
  }
  return out;
}

char32_t first_unknown_character(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    char32_t code_point;
    bool valid;
    i += static_cast<std::size_t>(
        utf8_decode(reinterpret_cast<const unsigned char*>(line.data()) + i, line.size() - i, true,
                    code_point, valid));
    // Invalid bytes and ASCII are passed over; the walk stops only at a valid non-ASCII code point
    // that unicode_to_cp850 has no byte for.
    if (valid && code_point >= 0x80 && unicode_to_cp850(code_point) < 0) return code_point;
  }
  return 0;
}

std::string unknown_character_message(char32_t character) {
  char message[160];
  char encoded[kUtf8Max];
  const int size = utf8_encode(character, encoded);
  const int n =
      std::snprintf(message, sizeof message,
                    "La machine ne connait pas le caractere %.*s (U+%04X) : ligne non executee\n",
                    size, encoded, static_cast<unsigned>(character));
  return std::string(message, static_cast<std::size_t>(n));
}

std::string long_line_message(std::size_t length, int limit) {
  char message[160];
  const int n = std::snprintf(message, sizeof message,
                              "Ligne de %zu caracteres : la machine en prend %d a la fois, elle "
                              "est executee en morceaux\n",
                              length, limit - 1);
  return std::string(message, static_cast<std::size_t>(n));
}

}  // namespace zabo
