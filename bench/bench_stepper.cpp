// The stepper alone, on a platform that throws its output away: nanoseconds per instruction
// for the loops the interpreter spends its life in.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "machine/phrase_table.h"
#include "world.h"

namespace {

using namespace zabo;

// The test bundle over a platform that only counts what is written.
struct Bench : testing::World {
  Bench() { platform.keep_output = false; }

  int64_t run_counted(const std::string& line) {
    m.s_depth = 0;
    run(line);
    return m.instruction_count;
  }
};

void run_line(benchmark::State& state, const std::string& line, void (*setup)(Bench&) = nullptr) {
  Bench b;
  if (setup) setup(b);
  int64_t instructions = 0;
  for (auto _ : state) instructions += b.run_counted(line);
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
    phrase_define(b.phrases, name, "1-.", nullptr);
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
    phrase_define(b.phrases, "Fib", "=2-( X =1-Fib #2-Fib + . ) X .", nullptr);
  });
}
BENCHMARK(BM_Fib)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
