// What the fuzz targets share: one set of records reused from input to input (the machine is
// 8 MB; it is cleared where earlier inputs could leave anything readable), a platform fed from
// the fuzzed bytes, and a scratch directory that every input starts empty.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "io/colour.h"
#include "io/context.h"
#include "io/interrupt.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "platform/platform.h"
#include "random/ranmar.h"
#include "scripted_input.h"

namespace zabo::fuzzing {

class FuzzPlatform : public Platform {
 public:
  std::string_view input;
  std::size_t pos = 0;
  std::size_t written = 0;

  void write(std::string_view bytes) override { written += bytes.size(); }
  void apply_attribute(int32_t) override {}
  void set_title(std::string_view) override {}
  int read_line(char* buffer, int limit) override {
    if (!read_allowed()) return kEndOfInput;
    return testing::scripted_read_line(input, pos, buffer, limit);
  }
  int read_key() override {
    if (!read_allowed()) return kEndOfInput;
    return testing::scripted_read_key(input, pos);
  }

  // Past the end of the input a file question takes its default, so a program that loads
  // itself again would run for ever, and a session of many loads of a large saved stack would
  // take minutes. After a few reads past the end, or many reads in all, the fuzzer presses
  // Ctrl-C as a user would, and the input counts as ended.
  bool read_allowed() {
    ++reads;
    if (pos >= input.size()) ++reads_past_end;
    if (reads <= kMaxReads && reads_past_end <= kMaxReadsPastEnd) return true;
    on_interrupt(kSigInt);
    return false;
  }
  static constexpr int kMaxReads = 256;
  static constexpr int kMaxReadsPastEnd = 8;
  int reads = 0;
  int reads_past_end = 0;
  uint32_t tick_count() override { return 1000; }
  int64_t wall_seconds() override { return 0; }
  bool install_interrupt_handler(int) override { return true; }
  std::string data_directory() override { return ZABO_SOURCE_DATADIR; }
  void exit_program(int) override {}
};

struct World {
  Machine& m;
  PhraseTable& phrases;
  ColourState colours;
  RanmarState ranmar{};
  FuzzPlatform platform;
  Context ctx{m, phrases, colours, ranmar, platform};

  World(Machine& machine, PhraseTable& table) : m(machine), phrases(table) {}
};

inline Machine& shared_machine() {
  static Machine* machine = new Machine();
  return *machine;
}

// Everything an earlier input could leave behind and a later one could read: the scalars, the
// program buffer (stale positions read it) and the phrase table.
inline void clear_records(Machine& m, PhraseTable& phrases) {
  m.s_depth = m.m_depth = m.call_depth = m.loop_save_depth = m.loop_depth = 0;
  m.stop_flag = 0;
  m.trace_flag = 0;
  m.print_count = 0;
  m.instruction_count = 0;
  m.timer_start = 0;
  m.text_register = nullptr;
  m.text_length = 0;
  std::memset(m.program_buffer.data(), 0, m.program_buffer.size());
  m.library_name.fill(0);
  m.program_name.fill(0);
  std::memset(&phrases, 0, sizeof phrases);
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
