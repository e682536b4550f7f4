// Fixed text fields are filled by one routine: a text that does not fit is cut without a word.
#pragma once

#include <cstring>
#include <span>

namespace zabo {

// Copies at most max bytes of a NUL-terminated text (null counts as empty) into the field and
// fills the rest of it with NULs, so that nothing of an earlier, longer text survives.
inline void copy_bounded(std::span<char> field, const char* text, std::size_t max) {
  if (max > field.size() - 1) max = field.size() - 1;
  std::size_t n = text ? strnlen(text, max) : 0;
  if (n) std::memcpy(field.data(), text, n);
  std::memset(field.data() + n, 0, field.size() - n);
}
inline void copy_bounded(std::span<char> field, const char* text) {
  copy_bounded(field, text, field.size() - 1);
}

}  // namespace zabo
