// Whole texts in UTF-8: files that a UTF-8 editor wrote, brought into code page 850; lines
// typed at the terminal or on the page, and what the user is told of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zabo {

// True when the whole text is valid UTF-8 and holds at least one multi-byte sequence: plain
// ASCII, and any text with a byte that UTF-8 does not allow there, is left to the ANSI page.
bool text_is_utf8(const char* text, std::size_t length);
// Converts valid UTF-8 to code page 850 in place ('?' for what the page lacks); returns the new
// length, never more than the old.
std::size_t utf8_to_cp850_in_place(char* text, std::size_t length);

// The first character of a typed line (UTF-8) that the machine's code page has no byte for, or
// 0; and the line that refuses such a line, the same at the terminal and on the page.
char32_t first_unknown_character(std::string_view line);
std::string unknown_character_message(char32_t character);
// The line that tells of a typed line of length bytes that the machine, which reads limit - 1
// at a time, runs in pieces.
std::string long_line_message(std::size_t length, int limit);

}  // namespace zabo
