// A literal directly followed by '-' or '+' is run in one go, by the byte stepper and by the
// decoded form. Every case runs on both and on the byte stepper without its shortcuts
// (machine_run_reference), and all must leave the same stacks, count, output, stop flag and
// cursor.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "runners.h"
#include "world.h"

namespace zabo::testing {

namespace {

using V = std::vector<Value>;
constexpr Value kMax = std::numeric_limits<Value>::max();
constexpr Value kMin = std::numeric_limits<Value>::min();

}  // namespace

TEST(LiteralOperator, RunsAsTheTwoInstructionsWould) {
  struct Case {
    const char* what;
    V before;  // S before the line
    std::string line;
    V s;
    int64_t count;
    std::string output;
    int32_t stop = 0;
  } cases[] = {
      {"subtracts from the top", {10}, "3-", {7}, 2, ""},
      {"adds to the top", {10}, "32+", {42}, 2, ""},
      {"a literal of several digits", {1000}, "999-1+", {2}, 4, ""},
      {"wraps below the smallest value", {kMin}, "1-", {kMax}, 2, ""},
      {"wraps above the largest value", {kMax}, "1+", {kMin}, 2, ""},
      {"a saturated literal", {0}, "99999999999999999999-", {-kMax}, 2, ""},
      {"on an empty S the literal stays and the operator does nothing", {}, "5-", {5}, 2, ""},
      {"a blank between makes two instructions as before", {10}, "3 -", {7}, 2, ""},
      {"inside a loop", {5}, "(1-)", {0}, 1 + 5 * 3, ""},
      {"in a phrase body", {9}, "Moins", {8}, 4, ""},
      {"other operators are untouched", {6}, "2*2/2%", {0}, 6, ""},
      // A power of two divides by a shift: rounded toward zero, the remainder with the sign of
      // the dividend, as every other divisor.
      {"a negative value halved", {-7}, "2/", {-3}, 2, ""},
      {"a negative value's remainder by a power of two", {-7}, "4%", {-3}, 2, ""},
      {"the smallest value halved", {kMin}, "2/", {kMin / 2}, 2, ""},
      {"the smallest values' remainders", {kMin, kMin + 1}, "8% # 256%", {-7, 0}, 5, ""},
      {"by one", {-9, -9}, "1/ # 1%", {-9, 0}, 5, ""},
      {"the largest value", {kMax, kMax}, "256% # 1024/", {255, kMax / 1024}, 5, ""},
      {"a power of two that is a large literal",
       {-5, kMax},
       "1073741824% # 1073741824/",
       {1073741823, 0},
       5,
       ""},
      {"a divisor that is no power of two", {-7, 7}, "3% # 6/", {1, -1}, 5, ""},
      {"by zero", {-7, 7}, "0% # 0/", {0, 0}, 5, ""},
      {"a full S: the literal overflows, then the operator finds one value",
       {},
       "1-",
       {},
       2,
       "Depassement de pile !! (100000)\n",
       1},
  };
  for (const Runner& runner : kRunners) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(runner.name);
      World w;
      w.define("Moins", "1-.");
      if (c.stop) {
        w.m.s_depth = kStackCapacity;  // full: the values themselves do not matter
      }
      for (Value v : c.before) w.m.s_stack[++w.m.s_depth] = v;
      Position cursor = w.load_line(c.line);
      runner.run(w.ctx, cursor, kEndlessLoopLimit);
      EXPECT_EQ(w.s(), c.s);
      EXPECT_EQ(w.m.instruction_count, c.count);
      EXPECT_EQ(w.platform.output, c.output);
      EXPECT_EQ(w.m.stop_flag, c.stop);
      EXPECT_EQ(*cursor, 0);
    }
  }
}

TEST(LiteralOperator, EndsTheStepAtTheOperator) {
  for (auto step_through : {true, false}) {
    SCOPED_TRACE(step_through ? "machine_step" : "machine_run with a limit of one step");
    World w;
    w.m.s_stack[++w.m.s_depth] = 10;
    Position cursor = w.load_line("3-4+");
    if (step_through) {
      machine_step(w.ctx, cursor);
    } else {
      // The count after the first step is 2, above a limit of 1: the run stops there.
      EXPECT_EQ(machine_run(w.ctx, cursor, 1), RunEnd::kEndlessLoop);
    }
    EXPECT_EQ(w.s(), V{7});
    EXPECT_EQ(w.m.instruction_count, 2);
    EXPECT_EQ(cursor, w.m.program_buffer.data() + 2);
  }
}

}  // namespace zabo::testing
