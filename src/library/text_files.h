// Text files: asking for a file name, finding a file on the search path, loading it whole or
// paging it on the console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/context.h"

namespace zabo {

inline constexpr int kFileNameAnswerLimit = 128;                      // 127 characters and the NUL
inline constexpr int kFileNameBufferSize = kFileNameAnswerLimit + 4;  // and ".txt"

enum class FileMode { kLoad, kShow };

// A loaded text, NUL-terminated and in the machine's code page; the caller releases it.
struct LoadedText {
  char* data;
  std::size_t length;
};

void prompt_file_name(Context& ctx, const char* label, const char* default_name,
                      bool refuse_library, char* out);
// In load mode returns the text (data null when no file was found); in show mode pages it.
LoadedText load_text_file(Context& ctx, const char* name, FileMode mode);
void release_text(LoadedText& text);

}  // namespace zabo
