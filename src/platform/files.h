// What the interpreter needs of the file system beyond reading a stream: finding a regular file
// to read, and saving a text so that no failure leaves a library half written. POSIX calls
// only, so every build that has a POSIX file system (the console, the browser's) shares it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zabo {

// Opens a regular file for reading; a directory of that name does not count as found. Opening
// a FIFO waits for its writer; a signal that cuts the wait short sets interrupted.
std::FILE* open_regular_file(const std::string& path, bool& interrupted);

// Saves text under a name as the file system means it: the target's own permissions decide, a
// symbolic link leads to its target, an existing file keeps its mode, owner and links, and
// what is not a regular file (a FIFO, a device) is written into, never replaced. A regular
// target is either old or new after any failure; kept_copy names the copy of the old text when
// the old file could not be given back and the copy is all that is left of it. An interrupt
// (stop not 0) ends a write that a signal holds up.
bool save_text(const std::string& name, std::string_view text, const std::atomic<int32_t>& stop,
               std::string& kept_copy);

}  // namespace zabo
