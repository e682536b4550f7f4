// The runners' shortcuts against the byte stepper without them: the same fuzzed session, typed
// line by line at three prompts, one running with machine_run (the decoded form), one with
// machine_run_bytes (the byte stepper's scan caches and its literal taken with the operator
// after it) and one with machine_run_reference, must leave the machines, phrase tables and
// outputs the same after every line. The lines rewrite themselves, load libraries and programs,
// and leave stale call and loop positions behind, so every way a cached or decoded answer could
// go stale is met; the small budget puts the guard limit within reach of most lines.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_world.h"
#include "io/input.h"
#include "io/interrupt.h"
#include "library/parser.h"
#include "machine/stepper.h"

using namespace zabo;
using namespace zabo::fuzzing;

namespace {

constexpr int64_t kBudget = 5000;

// One cycle of the prompt, as the read-run loop runs it, with the run given. False at the end
// of the input or after Q.
bool run_cycle(World& w, RunEnd (*run)(Context&, Position&, int64_t)) {
  Machine& m = w.m;
  interrupt_bind(&m.stop_flag);  // the platform's Ctrl-C goes to this machine
  m.stop_flag = 0;
  m.instruction_count = 0;
  char* line = m.program_buffer.data();
  line[0] = 0;
  int read = console_read_line(w.ctx, line, kLineLimit);
  if (read == kEndOfInput || read <= 0) return false;
  Position cursor = machine_start_line(m);
  const bool has_mark = *cursor == kSectionMark;
  if (!parens_balanced(w.ctx, line)) return true;
  if (parse_definitions(w.ctx, line) > 0 && !has_mark) return true;
  m.print_count = 0;
  if (*cursor == 0) return true;
  return run(w.ctx, cursor, kBudget) != RunEnd::kQuit;
}

// Each world saves and loads in a directory of its own, so that neither finds a file the other
// has just written.
void enter(const char* directory) {
  if (chdir(directory) != 0) abort();
}
void prepare(const char* directory) {
  mkdir(directory, 0700);
  enter(directory);
  empty_scratch_directory();
  enter("..");
}

// A cycle in the world's own directory.
bool run_line(World& w, const char* directory, RunEnd (*run)(Context&, Position&, int64_t)) {
  enter(directory);
  bool going_on = run_cycle(w, run);
  enter("..");
  return going_on;
}

// A position as an offset into its own world's texts, so that two worlds can be compared.
int64_t where(const World& w, Position p) {
  if (p == nullptr) return -1;
  const char* buffer = w.m.program_buffer.data();
  if (p >= buffer && p < buffer + kProgramBufferSize) return p - buffer;
  const char* table = reinterpret_cast<const char*>(&w.phrases);
  if (p >= table && p < table + sizeof w.phrases) return int64_t{1} << 40 | (p - table);
  __builtin_trap();  // a position outside both kinds of text
}

// A difference is reported with what differs, then stops the fuzzer.
#define EXPECT_SAME(condition)                                                       \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "a runner differs from the reference: %s\n", #condition); \
      __builtin_trap();                                                              \
    }                                                                                \
  } while (0)

void expect_same(const World& a, const World& b) {
  const Machine& x = a.m;
  const Machine& y = b.m;
  EXPECT_SAME(x.s_depth == y.s_depth);
  EXPECT_SAME(x.m_depth == y.m_depth);
  EXPECT_SAME(x.call_depth == y.call_depth);
  EXPECT_SAME(x.loop_save_depth == y.loop_save_depth);
  EXPECT_SAME(x.loop_depth == y.loop_depth);
  EXPECT_SAME(x.stop_flag == y.stop_flag);
  EXPECT_SAME(x.trace_flag == y.trace_flag);
  EXPECT_SAME(x.print_count == y.print_count);
  EXPECT_SAME(x.instruction_count == y.instruction_count);
  EXPECT_SAME(x.timer_start == y.timer_start);
  EXPECT_SAME(x.text_length == y.text_length);
  EXPECT_SAME(where(a, x.text_register) == where(b, y.text_register));
  EXPECT_SAME(a.platform.written == b.platform.written);
  for (int32_t i = 1; i <= x.s_depth; ++i) EXPECT_SAME(x.s_stack[i] == y.s_stack[i]);
  for (int32_t i = 0; i < x.m_depth; ++i) EXPECT_SAME(x.m_stack[i] == y.m_stack[i]);
  for (int32_t i = 0; i < x.call_depth; ++i) {
    EXPECT_SAME(where(a, x.call_stack[i]) == where(b, y.call_stack[i]));
    EXPECT_SAME(x.loop_save_stack[i] == y.loop_save_stack[i]);
  }
  for (int32_t i = 1; i <= x.loop_depth; ++i) {
    EXPECT_SAME(where(a, x.loop_stack[i]) == where(b, y.loop_stack[i]));
  }
  // Every write to the buffer is a text from its start or a byte of the text register, and the
  // bytes beyond were the same after the line before; so the written part is enough to compare.
  std::size_t extent =
      std::max(std::strlen(x.program_buffer.data()), std::strlen(y.program_buffer.data()));
  if (x.text_register != nullptr) {
    extent = std::max(extent, static_cast<std::size_t>(where(a, x.text_register) + x.text_length));
  }
  extent = std::min(extent + 1, kProgramBufferSize);
  EXPECT_SAME(std::memcmp(x.program_buffer.data(), y.program_buffer.data(), extent) == 0);
  EXPECT_SAME(std::memcmp(&a.phrases, &b.phrases, sizeof a.phrases) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter_scratch_directory();
  prepare("reference");
  prepare("cached");
  prepare("decoded");
  static World* cached_world = new World();
  static World* reference_world = new World();
  static World* decoded_world = new World();
  World& cached = fresh_world(*cached_world);
  World& reference = fresh_world(*reference_world);
  World& decoded = fresh_world(*decoded_world);
  // File names cannot leave the scratch directory: no byte of the input is a slash.
  std::string input(reinterpret_cast<const char*>(data), size);
  for (char& c : input) {
    if (c == '/') c = '_';
  }
  cached.platform.input = input;
  reference.platform.input = input;
  decoded.platform.input = input;
  for (;;) {
    bool going_on = run_line(reference, "reference", machine_run_reference);
    EXPECT_SAME(run_line(cached, "cached", machine_run_bytes) == going_on);
    EXPECT_SAME(run_line(decoded, "decoded", machine_run) == going_on);
    expect_same(cached, reference);
    expect_same(decoded, reference);
    if (!going_on) break;
  }
  return 0;
}
