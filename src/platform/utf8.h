// UTF-8 on the terminal side, code page 850 on the machine's side.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zabo {

// Longest UTF-8 sequence of any code point that code page 850 holds, and of any at all.
inline constexpr int kUtf8Max = 4;

// Writes the UTF-8 of a code point into out (room for kUtf8Max bytes); returns the byte count.
int utf8_encode(char32_t code_point, char* out);

// Looks at the input bytes at p (available of them; ended when no more will ever come).
// Returns how many bytes make the next machine byte, stored in byte: a valid sequence becomes
// its code page 850 byte or '?', a byte that is not valid UTF-8 is kept as it is. Returns 0 when
// a sequence has begun validly but its remaining bytes have not arrived yet.
int utf8_to_cp850(const unsigned char* p, std::size_t available, bool ended, unsigned char& byte);
// The same walk, giving the code point: valid is false for a byte that is not valid UTF-8,
// which is then returned alone as code_point. Returns the bytes used, or 0 as above.
int utf8_decode(const unsigned char* p, std::size_t available, bool ended, char32_t& code_point,
                bool& valid);

// The UTF-8 of one byte of code page 850; returns the byte count.
int cp850_to_utf8(unsigned char byte, char* out);

}  // namespace zabo
