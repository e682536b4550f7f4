// The stepper alone, on a platform that throws its output away: nanoseconds per instruction
// for the loops the interpreter spends its life in.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "io/colour.h"
#include "io/context.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "machine/stepper.h"
#include "platform/platform.h"
#include "random/ranmar.h"

namespace {

using namespace zabo;

class NullPlatform : public Platform {
 public:
  void write(std::string_view) override {}
  void apply_attribute(int32_t) override {}
  void set_title(std::string_view) override {}
  int read_line(char*, int) override { return kEndOfInput; }
  int read_key() override { return kEndOfInput; }
  uint32_t tick_count() override { return 0; }
  int64_t wall_seconds() override { return 0; }
  bool install_interrupt_handler(int) override { return true; }
  std::string data_directory() override { return "."; }
  void exit_program(int) override {}
};

struct Bench {
  std::unique_ptr<Machine> machine = std::make_unique<Machine>();
  std::unique_ptr<PhraseTable> phrases = std::make_unique<PhraseTable>();
  ColourState colours;
  RanmarState ranmar{};
  NullPlatform platform;
  Context ctx{*machine, *phrases, colours, ranmar, platform};

  int64_t run(const std::string& line) {
    Machine& m = *machine;
    std::memcpy(m.program_buffer.data(), line.c_str(), line.size() + 1);
    m.text_register = m.program_buffer.data();
    m.text_length = static_cast<int32_t>(line.size());
    m.instruction_count = 0;
    m.s_depth = 0;
    Position cursor = m.program_buffer.data();
    machine_run(ctx, cursor, kEndlessLoopLimit);
    return m.instruction_count;
  }
};

void run_line(benchmark::State& state, const std::string& line, void (*setup)(Bench&) = nullptr) {
  Bench b;
  if (setup) setup(b);
  int64_t instructions = 0;
  for (auto _ : state) instructions += b.run(line);
  state.counters["ns_per_instruction"] = benchmark::Counter(
      static_cast<double>(instructions), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Countdown(benchmark::State& state) {
  run_line(state, "10000000(1-)\n");
}
BENCHMARK(BM_Countdown)->Unit(benchmark::kMillisecond);

void define_hundred(Bench& b) {
  for (int i = 0; i < 100; ++i) {
    std::string name = "Ph" + std::string(1, 'a' + i % 26) + std::string(1, 'a' + i / 26);
    phrase_define(*b.phrases, name, "1-.", nullptr);
  }
}
void BM_CallFirst(benchmark::State& state) {
  run_line(state, "1000000(Phaa)\n", define_hundred);
}
BENCHMARK(BM_CallFirst)->Unit(benchmark::kMillisecond);
void BM_CallLast(benchmark::State& state) {
  run_line(state, "1000000(Phvd)\n", define_hundred);
}
BENCHMARK(BM_CallLast)->Unit(benchmark::kMillisecond);

void BM_Fib(benchmark::State& state) {
  run_line(state, "25 Fib\n", [](Bench& b) {
    phrase_define(*b.phrases, "Fib", "=2-( X =1-Fib #2-Fib + . ) X .", nullptr);
  });
}
BENCHMARK(BM_Fib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
