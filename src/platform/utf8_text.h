// Whole texts in UTF-8: files that a UTF-8 editor wrote, brought into code page 850.
#pragma once

#include <cstddef>

namespace zabo {

// True when the whole text is valid UTF-8 and holds at least one multi-byte sequence: plain
// ASCII, and any text with a byte that UTF-8 does not allow there, is left to the ANSI page.
bool text_is_utf8(const char* text, std::size_t length);
// Converts valid UTF-8 to code page 850 in place ('?' for what the page lacks); returns the new
// length, never more than the old.
std::size_t utf8_to_cp850_in_place(char* text, std::size_t length);

}  // namespace zabo
