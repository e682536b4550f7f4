// What the fuzz targets share beyond the test bundle: records reused from input to input (the
// machine is 8 MB) and cleared where earlier inputs could leave anything readable, a platform
// fed from the fuzzed bytes, and a scratch directory that every input starts empty.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "world.h"

namespace zabo::fuzzing {

using testing::World;

// Reads past a few beyond the end of the input, or many in all, end like a user's Ctrl-C.
inline constexpr int kMaxReads = 256;
inline constexpr int kMaxReadsPastEnd = 8;
// So does output beyond this many bytes.
inline constexpr std::size_t kMaxWritten = std::size_t{1} << 20;

// A world cleared for the next input, with the fuzzing platform's settings.
inline World& fresh_world(World& w) {
  w.clear();
  testing::RecordingPlatform& p = w.platform;
  p = testing::RecordingPlatform{};
  p.keep_output = false;
  p.max_reads = kMaxReads;
  p.max_reads_past_end = kMaxReadsPastEnd;
  p.max_written = kMaxWritten;
  p.tick = 1000;
  p.data_dir = ZABO_SOURCE_DATADIR;
  return w;
}

// A directory of our own to work in, so that the file commands touch nothing else.
inline void enter_scratch_directory() {
  static bool entered = false;
  if (entered) return;
  // In memory where the machine has it, so that the save's flush to disk costs nothing.
  char in_memory[] = "/dev/shm/zabo-fuzz-XXXXXX";
  char on_disk[] = "/tmp/zabo-fuzz-XXXXXX";
  const char* name = mkdtemp(in_memory);
  if (name == nullptr) name = mkdtemp(on_disk);
  if (name == nullptr || chdir(name) != 0) abort();
  entered = true;
}

inline void empty_scratch_directory() {
  DIR* dir = opendir(".");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      unlink(entry->d_name);
    }
  }
  closedir(dir);
}

}  // namespace zabo::fuzzing
