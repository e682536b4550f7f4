// A fuzzed standard input given to the prompt: lines run one after another on one machine, so
// stale call and loop positions, resets, self-rewriting lines and NUL bytes meet; the file
// commands and I read their answers from the same input.
#include <cstdint>
#include <string>

#include "frontend/main_loop.h"
#include "fuzz_world.h"

using namespace zabo;
using namespace zabo::fuzzing;

namespace {
// Instructions (and steps) per line: enough for every instruction to meet every other, small
// enough that a line showing a growing stack on every pass stays quick.
constexpr int64_t kBudget = 5000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter_scratch_directory();
  empty_scratch_directory();
  static World* world = new World();
  World& w = fresh_world(*world);
  Machine& m = w.m;
  // File names cannot leave the scratch directory: no byte of the input is a slash.
  std::string input(reinterpret_cast<const char*>(data), size);
  for (char& c : input) {
    if (c == '/') c = '_';
  }
  w.platform.input = input;
  main_loop(w.ctx, kBudget);
  // What the machine holds must still keep its bounds.
  if (m.s_depth < 0 || m.s_depth > kStackCapacity || m.m_depth < 0 || m.m_depth > kStackCapacity ||
      m.call_depth != m.loop_save_depth || m.loop_depth < 0 || m.loop_depth > kStackCapacity ||
      w.phrases.phrase_count > kPhraseCapacity || m.program_buffer[kProgramBufferSize - 1] != 0) {
    __builtin_trap();
  }
  return 0;
}
