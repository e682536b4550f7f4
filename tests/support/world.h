// The records of one interpreter over a platform stand-in, as the program's main owns them:
// the one bundle behind the unit tests, the fuzz targets and the benchmarks.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "io/colour.h"
#include "io/context.h"
#include "io/interrupt.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "machine/stepper.h"
#include "random/ranmar.h"
#include "recording_platform.h"

namespace zabo::testing {

// The runner that Records::run runs a line with: the decoded form, unless a test that runs on
// every runner (runners.h) has chosen another.
using RunFunction = RunEnd (*)(Context&, Position&, int64_t);
inline RunFunction world_runner = machine_run;

// The machine and the phrase table are far too large for the stack; they start zeroed, as at
// program start.
struct Records {
  std::unique_ptr<Machine> machine_owner = std::make_unique<Machine>();
  std::unique_ptr<PhraseTable> phrases_owner = std::make_unique<PhraseTable>();
  ColourState colours;
  RanmarState ranmar{};
  Machine& m = *machine_owner;
  PhraseTable& phrases = *phrases_owner;
  Context ctx;

  explicit Records(Platform& platform) : ctx{m, phrases, colours, ranmar, platform} {
    interrupt_bind(&m.stop_flag);
  }

  // Back to the state of program start, for records reused from one input to the next.
  void clear() {
    machine_clear(m);
    phrase_table_clear(phrases);
    colours = ColourState{};
    ranmar = RanmarState{};
    interrupt_bind(&m.stop_flag);
  }

  // Puts text in the program buffer as the prompt would, with the counters of a new line.
  Position load_line(std::string_view text) {
    std::memcpy(m.program_buffer.data(), text.data(), text.size());
    m.program_buffer[text.size()] = 0;
    m.stop_flag = 0;
    m.instruction_count = 0;
    m.print_count = 0;
    return machine_start_line(m);
  }
  // Runs a line to its end as the read-run loop would (without definitions or messages), on
  // world_runner.
  RunEnd run(std::string_view text, int64_t limit = kEndlessLoopLimit) {
    Position cursor = load_line(text);
    if (*cursor == 0) return RunEnd::kEndOfText;
    return world_runner(ctx, cursor, limit);
  }
  void define(std::string_view name, const char* body, const char* comment = nullptr) {
    phrase_define(phrases, name, body, comment);
  }
  std::vector<Value> s() const {
    return std::vector<Value>(m.s_stack.begin() + 1, m.s_stack.begin() + 1 + m.s_depth);
  }
  std::vector<Value> mstack() const {
    return std::vector<Value>(m.m_stack.begin(), m.m_stack.begin() + m.m_depth);
  }
};

// The platform comes first, so it exists before the context that refers to it.
struct PlatformHolder {
  RecordingPlatform platform;
};

struct World : PlatformHolder, Records {
  World() : Records(platform) {}
};

}  // namespace zabo::testing
