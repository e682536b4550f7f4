// Text files: asking for a file name, finding a file on the search path, loading it whole or
// paging it on the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "io/context.h"

namespace zabo {

inline constexpr int kFileNameAnswerLimit = 128;                      // 127 characters and the NUL
inline constexpr int kFileNameBufferSize = kFileNameAnswerLimit + 4;  // and ".txt"
inline constexpr int kFileNameMax = 255;                              // a name given to the loader
inline constexpr std::size_t kLoadStep = 64000;  // the load buffer grows by this much
inline constexpr std::size_t kLoadSpare = 4;     // and keeps this room beyond it for the NUL
inline constexpr int kPageLines = 60;            // the pager waits before every 60th line
inline constexpr int kShowPieceMax = 1022;       // a longer line is shown in pieces

enum class FileMode { kLoad, kShow };

// A loaded text, NUL-terminated and in the machine's code page; the caller releases it. Its
// users read it up to the first NUL, as the text a line or a library is run from.
struct LoadedText {
  char* data;
  std::size_t length = 0;  // up to the NUL that ends it, which a script's text may also hold
};

// Asks for a file name with a label and an optional default and completes it with ".txt" when
// it has no '.'; out (kFileNameBufferSize bytes) is left empty when the user gave no name.
// With refuse_library the name of the shipped library is refused and the question repeated.
void prompt_file_name(Context& ctx, const char* label, const char* default_name,
                      bool refuse_library, char* out);
// In load mode returns the text; data is null when no file was found, when the text cannot fit
// the program buffer, or when the read failed or was interrupted (then nothing of it is used).
// In show mode pages it.
LoadedText load_text_file(Context& ctx, const char* name, FileMode mode);
void release_text(LoadedText& text);
// Loads an open file whole, as load mode does, and closes it; name is for the messages.
LoadedText load_text_stream(Context& ctx, const char* name, std::FILE* file);
// Loads a script whole and closes it. Every byte is part of the script: a NUL ends only its own
// line when it runs, and 0xFF is the character it stands for (the end-of-file byte belongs to the
// library and program formats). A text that cannot be had is said on standard error (name is
// for the message) and data is null; interrupted tells a read that an interrupt cut short.
LoadedText load_script_stream(Context& ctx, const char* name, std::FILE* file, bool& interrupted);

// Brings the bytes of a file into the machine's code page in place and returns the new length:
// read as UTF-8 when the whole text is UTF-8 with at least one multi-byte character, otherwise
// as the ANSI page, the files' own.
std::size_t file_text_to_machine(char* text, std::size_t length);

// A name as the file system takes it: the machine's bytes (code page 850) in the terminal's
// encoding, UTF-8. Names are converted only here, where they meet the file system; messages show
// them as the machine holds them.
std::string file_system_name(std::string_view name);

// The allocator behind the load buffer (realloc semantics). Tests put their own in place to
// watch the growth and to make memory run out; null restores the C library's. The memory it
// hands out must be memory that free releases.
using TextReallocator = void* (*)(void* old, std::size_t size);
void set_text_reallocator(TextReallocator reallocator);

}  // namespace zabo
