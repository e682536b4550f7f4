/*
 * Converts between the machine's code page 850 bytes and UTF-8. utf8_encode writes a code point as
 * one to four bytes, and utf8_to_cp850 decodes one strict UTF-8 sequence with utf8_decode and maps
 * it to one byte. A result of 0 means the sequence is still incomplete and more input is needed.
 */
#include "platform/utf8.h"

#include "platform/codepage.h"

namespace zabo {

namespace {

bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The bounds of the second byte, which rule out overlong forms, surrogates and values past
// U+10FFFF without looking any further.
void second_byte_bounds(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  // After 0xE0, a second byte of 0x80 to 0x9F would be an overlong three-byte form, so the low
  // bound rises to 0xA0.
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
}

}  // namespace

int utf8_encode(char32_t code_point, char* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code_point >> 12));
    out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code_point >> 18));
  out[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

int cp850_to_utf8(unsigned char byte, char* out) {
  return utf8_encode(cp850_to_unicode(byte), out);
}

int utf8_decode(const unsigned char* p, std::size_t available, bool ended, char32_t& code_point,
                bool& valid) {
  unsigned char lead = p[0];
  code_point = lead;
  valid = false;
  int length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  }
  // ASCII, and every byte that cannot start a sequence, stands for itself.
  if (length == 0) {
    valid = lead < 0x80;
    return 1;
  }

  // The lead keeps its low 7 - length bits. For 0xC3 with length 2, 0x7F >> 2 = 0x1F leaves 0x03,
  // and a following 0xA9 gives (3 << 6) | 0x29 = U+00E9.
  char32_t decoded = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    // The buffer ends inside the sequence: 0 asks for more bytes, unless input has ended, when the
    // lead alone is taken as one invalid byte.
    if (static_cast<std::size_t>(i) >= available) return ended ? 1 : 0;
    unsigned char b = p[i];
    if (!is_continuation(b)) return 1;
    if (i == 1) {
      unsigned char low, high;
      second_byte_bounds(lead, low, high);
      if (b < low || b > high) return 1;
    }
    decoded = (decoded << 6) | (b & 0x3F);
  }
  code_point = decoded;
  valid = true;
  return length;
}

int utf8_to_cp850(const unsigned char* p, std::size_t available, bool ended, unsigned char& byte) {
  char32_t code_point;
  bool valid;
  int used = utf8_decode(p, available, ended, code_point, valid);
  if (used == 0) return 0;
  // An invalid byte passes through as itself; a valid code point with no CP850 byte becomes '?'.
  if (!valid) {
    byte = p[0];
    return used;
  }
  int cp850 = unicode_to_cp850(code_point);
  byte = cp850 >= 0 ? static_cast<unsigned char>(cp850) : static_cast<unsigned char>('?');
  return used;
}

}  // namespace zabo
