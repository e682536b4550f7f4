// Character classes of the machine's bytes (code page 850). Small letters include the accented
// letters 0x82 to 0x97; no other byte from 0x80 up belongs to any class.
#pragma once

#include <array>
#include <cstdint>

namespace zabo {

inline constexpr uint8_t kClassBlank = 1;
inline constexpr uint8_t kClassDigit = 2;
inline constexpr uint8_t kClassCapital = 4;
inline constexpr uint8_t kClassSmall = 8;

inline constexpr std::array<uint8_t, 256> kCharClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = '\t'; c <= '\r'; ++c) t[c] = kClassBlank;
  t[' '] = kClassBlank;
  for (int c = '0'; c <= '9'; ++c) t[c] = kClassDigit;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kClassCapital;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kClassSmall;
  for (int c = 0x82; c <= 0x97; ++c) t[c] = kClassSmall;
  return t;
}();

inline bool is_blank(char c) {
  return kCharClass[static_cast<unsigned char>(c)] & kClassBlank;
}
inline bool is_digit(char c) {
  return kCharClass[static_cast<unsigned char>(c)] & kClassDigit;
}
inline bool is_capital(char c) {
  return kCharClass[static_cast<unsigned char>(c)] & kClassCapital;
}
inline bool is_small(char c) {
  return kCharClass[static_cast<unsigned char>(c)] & kClassSmall;
}
inline bool is_name_letter(char c) {
  return kCharClass[static_cast<unsigned char>(c)] & (kClassCapital | kClassSmall);
}

}  // namespace zabo
