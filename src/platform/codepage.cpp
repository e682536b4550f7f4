/*
 * Builds two 256-byte tables at compile time that convert between code page 1252 and code page 850
 * by matching the Unicode character each byte stands for, then applies them in place to buffers.
 * Bytes below 0x80 pass through unchanged, and a character the target page lacks becomes '?'.
 */
#include "platform/codepage.h"

namespace zabo {

namespace {

constexpr unsigned char kUnknown = '?';

// The byte of `to` that shows the same character as byte b of `from`.
constexpr unsigned char translate(const std::array<char16_t, 128>& from,
                                  const std::array<char16_t, 128>& to, unsigned char b) {
  if (b < 0x80) return b;
  char16_t u = from[b - 0x80];
  // A Unicode value below 0x80 is plain ASCII, so that byte is returned without searching `to`.
  if (u < 0x80) return static_cast<unsigned char>(u);
  for (int i = 0; i < 128; ++i) {
    if (to[i] == u) return static_cast<unsigned char>(0x80 + i);
  }
  return kUnknown;
}

constexpr std::array<unsigned char, 256> make_table(const std::array<char16_t, 128>& from,
                                                    const std::array<char16_t, 128>& to) {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = translate(from, to, static_cast<unsigned char>(b));
  return table;
}

// The 128-step searches run only while compiling, because these tables are constexpr.
constexpr auto kAnsiToOem = make_table(kCp1252Unicode, kCp850Unicode);
constexpr auto kOemToAnsi = make_table(kCp850Unicode, kCp1252Unicode);

static_assert(kAnsiToOem[0xA7] == 0xF5, "the section sign is the section mark");
static_assert(kOemToAnsi[0xF5] == 0xA7);
static_assert(kAnsiToOem[0xE9] == 0x82, "e acute");

}  // namespace

int unicode_to_cp850(char32_t code_point) {
  // Found by a linear search of the upper half; -1 means CP850 has no byte for it, so callers must
  // check.
  if (code_point < 0x80) return static_cast<int>(code_point);
  for (int i = 0; i < 128; ++i) {
    if (kCp850Unicode[i] == code_point) return 0x80 + i;
  }
  return -1;
}

void ansi_to_oem(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    // Each byte is replaced on its own, so NULs inside length are translated too.
    text[i] = static_cast<char>(kAnsiToOem[static_cast<unsigned char>(text[i])]);
  }
}

void oem_to_ansi(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(kOemToAnsi[static_cast<unsigned char>(text[i])]);
  }
}

}  // namespace zabo
