// Any bytes as a library file loaded with L (its section run on a budget), then saved with the
// save command and loaded again on fresh records: the table and the S stack must come back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_world.h"
#include "library/commands.h"
#include "machine/stepper.h"
#include "platform/codepage.h"

using namespace zabo;
using namespace zabo::fuzzing;

namespace {

// The first load runs its section on a small budget, so that the fuzzer stays fast. The
// reload runs the saved stack on the program's own guard: a saved stack of 100000 values
// takes at most 5 instructions a value, so no budget of the harness may cut it short.
constexpr int64_t kFirstBudget = 20000;
constexpr int64_t kReloadBudget = kEndlessLoopLimit;

void load_and_run(World& w, const char* answer, int64_t budget) {
  Machine& m = w.m;
  w.platform.give_input(answer);
  m.program_buffer[0] = 0;
  Position cursor = m.program_buffer.data();
  command_load_library(w.ctx, cursor);
  w.platform.give_input({});  // later questions find the end of the input
  if (*cursor != 0) machine_run(w.ctx, cursor, budget);
}

// What a field comes back as: what the two code pages make of each character (a library that
// was read as UTF-8 may hold characters the ANSI page lacks, saved as '?'), and '?' for the two
// bytes that no library file can carry: the section mark, and the y with diaeresis, whose ANSI
// byte 0xFF ends a file.
bool same_after_save(const char* before, const char* after) {
  for (;; ++before, ++after) {
    char expected = *before;
    oem_to_ansi(&expected, 1);
    if (expected == '\xA7' || expected == '\xFF') expected = '?';
    ansi_to_oem(&expected, 1);
    if (*after != expected) return false;
    if (*before == 0) return true;
  }
}

// The scratch directory failed the harness (full, or gone): not a fault of the program, and
// said as such rather than as a table that did not come back.
[[noreturn]] void scratch_failure(const char* what) {
  std::fprintf(stderr, "fuzz_library: the scratch directory failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter_scratch_directory();
  empty_scratch_directory();
  static World* first_world = new World();
  static World* second_world = new World();
  World& first = fresh_world(*first_world);
  Machine& m = first.m;
  PhraseTable* first_table = &first.phrases;

  std::FILE* file = std::fopen("lib.txt", "wb");
  if (!file) scratch_failure("cannot create lib.txt");
  const bool stored = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !stored) scratch_failure("cannot write lib.txt");

  load_and_run(first, "lib\n", kFirstBudget);
  library_save(first.ctx, "back.txt");
  // The save of a table can only fail when the directory refuses it.
  if (access("back.txt", F_OK) != 0) scratch_failure("the save of back.txt was refused");

  World& second = fresh_world(*second_world);
  Machine* second_machine = &second.m;
  PhraseTable* second_table = &second.phrases;
  load_and_run(second, "back\n", kReloadBudget);

  if (second_table->phrase_count != first_table->phrase_count) __builtin_trap();
  for (int32_t i = 0; i < first_table->phrase_count; ++i) {
    const Phrase& a = first_table->phrases[i];
    const Phrase& b = second_table->phrases[i];
    if (std::strcmp(a.name, b.name) != 0 || !same_after_save(a.body, b.body) ||
        !same_after_save(a.comment, b.comment)) {
      __builtin_trap();
    }
  }
  if (second_machine->s_depth != m.s_depth) __builtin_trap();
  for (int32_t i = 1; i <= m.s_depth; ++i) {
    if (second_machine->s_stack[i] != m.s_stack[i]) __builtin_trap();
  }
  return 0;
}
